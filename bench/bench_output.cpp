// List output at several list sizes: the CSV file, the HTML file, the HAR file and the clipboard
// text, each next to a plain write of the same bytes. Addresses are 100 bytes, POST texts 300. The
// "MB" column is a rate over wall-clock time: megabytes (10^6 bytes) per second. The plain writes
// go through QSaveFile in 1 MB blocks and commit, as the list's saves do, so both pay the same
// flush and rename.
#include "urllist/clipboardcopy.h"
#include "core/csvwriter.h"
#include "core/harwriter.h"
#include "core/htmlwriter.h"
#include "core/listcolumn.h"
#include "core/recordingsession.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// A header row and the data rows as parallel byte arrays, with a cell source that reads straight
// from them, so the writers and the plain writes see the same bytes.
struct List
{
    // Index 0 is the header ("URL", "POST-DATA") and index i + 1 is data row i, so both vectors
    // hold dataRows + 1 entries.
    std::vector<QByteArray> urls, bodies;
    CellSource cells;
};

// Pads with the fill byte, then cuts, so the result is always exactly size bytes: "abc" at 5 with
// 'x' gives "abcxx", and a 120-byte text at 100 loses its last 20 bytes. qMax keeps the pad count
// from going negative when the text is already longer.
QByteArray padded(QByteArray text, qsizetype size, char fill)
{
    text.append(QByteArray(qMax<qsizetype>(0, size - text.size()), fill));
    text.truncate(size);
    return text;
}

// Each row count's list is built once, on first use, and shared by every benchmark that asks for
// that size; the benchmarks call this before their timed loop, so building is never timed.
const List &listOf(int dataRows)
{
    static std::map<int, List> lists;
    auto it = lists.find(dataRows);
    if (it != lists.end())
        return it->second;
    // The lambda below keeps a pointer to this entry, which stays valid because std::map never
    // moves its nodes when later sizes are inserted.
    List &list = lists[dataRows];
    list.urls.reserve(dataRows + 1);
    list.bodies.reserve(dataRows + 1);
    list.urls.push_back("URL");
    list.bodies.push_back("POST-DATA");
    for (int i = 0; i < dataRows; ++i) {
        list.urls.push_back(padded("http://www.example.com/shop/item.asp?id=" + QByteArray::number(i) + "&ref=", 100, 'u'));
        list.bodies.push_back(padded("name=Item+" + QByteArray::number(i) + "&qty=2&note=", 300, 'b'));
    }
    list.cells.rowCount = dataRows + 1;
    list.cells.colCount = 2;
    const List *self = &list;
    // Column 0 gives the address and any other column the body; rows are indexed directly, so row
    // 0 yields the header.
    list.cells.cellText = [self](int col, int row) { return col == 0 ? self->urls[row] : self->bodies[row]; };
    return list;
}

// The same list as recorded rows: each a form post of the main window with its address and body.
const RecordingSession &modelOf(int dataRows)
{
    // Cached per row count like the lists, and built from the same addresses and bodies.
    static std::map<int, std::unique_ptr<RecordingSession>> models;
    auto it = models.find(dataRows);
    if (it != models.end())
        return *it->second;
    const List &list = listOf(dataRows);
    auto model = std::make_unique<RecordingSession>();
    model->resizeRows(dataRows);
    // A fixed start time, one millisecond later for each row, keeps the HAR output the same from
    // run to run.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1765000000000, QTimeZone::utc());
    for (int i = 0; i < dataRows; ++i) {
        // The + 1 skips the header entry at index 0.
        model->setCellText(model->idAt(i), UrlColumn, list.urls[size_t(i) + 1]);
        RequestRecord request;
        request.method = "POST";
        request.body = list.bodies[size_t(i) + 1];
        request.contentType = "application/x-www-form-urlencoded";
        request.recorded = when.addMSecs(i);
        request.window = RequestWindow::Main;
        request.source = BodySource::Network;
        model->setBody(model->idAt(i), request);
    }
    // The lookup above failed, so the emplace inserts, and its iterator points at the new model.
    return *models.emplace(dataRows, std::move(model)).first->second;
}

// The MB counter is bytes times iterations over 10^6, divided by the elapsed seconds because of
// kIsRate: 403,015 bytes over 100 iterations in 2 s gives about 20.2 MB/s.
void reportRate(benchmark::State &state, qint64 bytesPerIteration)
{
    state.counters["MB"] = benchmark::Counter(double(bytesPerIteration) * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
    // The per-iteration size, kept as a plain number next to the rate.
    state.counters["bytes"] = double(bytesPerIteration);
}

// Writes unbuffered, so each block goes straight to the save file; a failed open or commit marks
// the run as errored.
void plainWrite(benchmark::State &state, const QString &path, const QByteArray &bytes)
{
    constexpr qsizetype kBlock = 1024 * 1024;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        state.SkipWithError("cannot open the file");
        return;
    }
    // The last block is the remainder: 2.5 MB goes out as 1 MB, 1 MB and 0.5 MB. Empty bytes write
    // nothing, and the commit leaves an empty file.
    for (qsizetype at = 0; at < bytes.size(); at += kBlock)
        file.write(bytes.constData() + at, qMin<qsizetype>(kBlock, bytes.size() - at));
    if (!file.commit())
        state.SkipWithError("cannot commit the file");
}

// Every iteration overwrites the same path, and the rate is taken from the size of the file the
// last save left.
void BM_SaveCsv(benchmark::State &state)
{
    const List &list = listOf(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath("urls.csv");
    for (auto _ : state)
        SaveCsv(path, list.cells, CsvOptions{});
    reportRate(state, QFile(path).size());
}

void BM_PlainWriteOfCsvBytes(benchmark::State &state)
{
    // The CSV text is made once, outside the loop, with the same options, so the loop times only
    // the write.
    const QByteArray bytes = csvText(listOf(int(state.range(0))).cells, CsvOptions{});
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.csv");
    for (auto _ : state)
        plainWrite(state, path, bytes);
    reportRate(state, bytes.size());
}

void BM_SaveHtml(benchmark::State &state)
{
    const List &list = listOf(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath("urls.htm");
    for (auto _ : state)
        SaveHtml(path, list.cells);
    reportRate(state, QFile(path).size());
}

void BM_PlainWriteOfHtmlBytes(benchmark::State &state)
{
    const QByteArray bytes = htmlDocument(listOf(int(state.range(0))).cells);
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.htm");
    for (auto _ : state)
        plainWrite(state, path, bytes);
    reportRate(state, bytes.size());
}

void BM_SaveHar(benchmark::State &state)
{
    const RecordingSession &model = modelOf(int(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath("urls.har");
    for (auto _ : state)
        SaveHar(model, path);
    reportRate(state, QFile(path).size());
}

void BM_PlainWriteOfHarBytes(benchmark::State &state)
{
    // The HAR document is built once from the model's rows, so only the write is timed.
    QByteArray bytes = harDocument(harRows(modelOf(int(state.range(0)))));
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.har");
    for (auto _ : state)
        plainWrite(state, path, bytes);
    reportRate(state, bytes.size());
}

// Builds the text in memory only; DoNotOptimize on its data keeps the build from being dropped.
void BM_ClipboardBlockText(benchmark::State &state)
{
    const List &list = listOf(int(state.range(0)));
    qint64 size = 0;
    for (auto _ : state) {
        const QByteArray text = clipboardBlockText(list.cells);
        size = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    reportRate(state, size);
}

// The same bytes put together by plain appends: the cost of the memory writes alone.
void BM_PlainAppendOfBlockBytes(benchmark::State &state)
{
    const List &list = listOf(int(state.range(0)));
    // The byte count comes from the clipboard text, so both benchmarks report their rates over the
    // same size.
    const qint64 size = clipboardBlockText(list.cells).size();
    for (auto _ : state) {
        QByteArray text;
        // Includes the header row: columns joined by a tab, each row ended by CRLF, 100 + 1 + 300
        // + 2 = 403 bytes for a data row.
        for (std::size_t row = 0; row < list.urls.size(); ++row) {
            text += list.urls[row];
            text += '\t';
            text += list.bodies[row];
            text += "\r\n";
        }
        benchmark::DoNotOptimize(text.constData());
    }
    reportRate(state, size);
}

} // namespace

// UseRealTime puts the times and the MB rate on wall-clock time, so waiting for the disk counts.
BENCHMARK(BM_SaveCsv)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWriteOfCsvBytes)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveHtml)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWriteOfHtmlBytes)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveHar)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWriteOfHarBytes)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClipboardBlockText)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainAppendOfBlockBytes)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
