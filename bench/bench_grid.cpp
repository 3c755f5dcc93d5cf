// What the recorder does after every navigation: add a row, write its address, fit column 0.
// The cost per row must stay flat as the list grows. And what a recorded row costs in memory.
#include "bench/widgetbenchmain.h"
#include "bench/anonymousmemory.h"
#include "tests/support/testgrid.h"
#include "common/fonts.h"
#include "core/listcolumn.h"
#include "core/recordingsession.h"
#include "core/requestlistmodel.h"
#include "urllist/listgrid.h"
#include "journal/journal.h"

#include <QFile>
#include <QTemporaryDir>

#include <QApplication>
#include <QDateTime>
#include <benchmark/benchmark.h>

namespace {
QByteArray address(qint64 i)
{
    return "http://www.example.com/path/" + QByteArray::number(i) + "/page.html?q=" + QByteArray::number(i * 7919);
}

RequestRecord formPost(qint64 i, const QByteArray &body)
{
    RequestRecord request;
    request.method = "POST";
    request.body = body;
    request.contentType = "application/x-www-form-urlencoded";
    request.recorded = QDateTime::currentDateTimeUtc();
    request.window = RequestWindow::Main;
    request.source = BodySource::Network;
    request.frame = i % 2 ? RequestFrame::TopLevel : RequestFrame::Frame;
    return request;
}

// Fills the list with rows: an address each, and a form post's body of the given size.
void fill(TListGrid &grid, int rows, const QByteArray &body)
{
    RecordingSession *model = grid.session();
    model->resizeRows(rows);
    for (int r = 0; r < rows; ++r) {
        model->setCellText(model->idAt(r), UrlColumn, address(r));
        model->setBody(model->idAt(r), formPost(r, body));
    }
}

// What the recorder does after a form post: add a row, write its address and its 1 KB body, fit
// both columns.
void BM_AppendAndFit(benchmark::State &state)
{
    TestGrid grid;
    grid.resize(800, 300);
    grid.show();
    const int rows = int(state.range(0));
    const QByteArray body(1000, 'b');
    fill(grid, rows, body);
    grid.FitColumnWidth(UrlColumn);
    grid.FitColumnWidth(PostDataColumn);
    qint64 i = rows;
    for (auto _ : state) {
        grid.SetRowCount(grid.RowCount() + 1);
        const int row = grid.RowCount() - 1;
        grid.SetCellText(UrlColumn, row, address(++i));
        grid.session()->setBody(grid.session()->idAt(row - 1), formPost(i, body));
        grid.FitColumnWidth(UrlColumn);
        grid.FitColumnWidth(PostDataColumn);
        benchmark::DoNotOptimize(grid.ColWidth(0));
        state.PauseTiming();
        // Keep the list at its size, so that every iteration measures the same row count.
        grid.DeleteRows(grid.RowCount() - 1, 1);
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_AppendAndFit)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// "Clear URLs": the list emptied down to its one data row, with the grid's own bookkeeping (row
// heights, the width tally of the fitted address column).
void BM_ClearUrls(benchmark::State &state)
{
    TestGrid grid;
    grid.resize(800, 300);
    grid.show();
    const int rows = int(state.range(0));
    const QByteArray body(1000, 'b');
    for (auto _ : state) {
        state.PauseTiming();
        fill(grid, rows, body);
        grid.FitColumnWidth(UrlColumn);
        grid.SetCurrentCell(0, rows / 2);
        state.ResumeTiming();
        grid.ClearRows();
        benchmark::DoNotOptimize(grid.RowCount());
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ClearUrls)->Arg(1000)->Arg(100000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);

// One screen of the list painted, scrolled to the middle row. The rows about the middle hold
// an upload of 4 MB (the same one, shared), with zero bytes in it as a file has.
void BM_PaintScrolled(benchmark::State &state)
{
    TestGrid grid;
    grid.resize(800, 300);
    grid.show();
    const int rows = int(state.range(0));
    fill(grid, rows, QByteArray(1000, 'b'));
    QByteArray upload(4 * 1024 * 1024, 'f');
    for (qsizetype at = 4095; at < upload.size(); at += 4096)
        upload[at] = '\0';
    for (int r = rows / 2 - 30; r < rows / 2 + 30; ++r)
        grid.session()->setBody(grid.session()->idAt(r), formPost(r, upload));
    grid.FitColumnWidth(UrlColumn);
    grid.SetCurrentCell(0, rows / 2);
    QCoreApplication::processEvents();
    for (auto _ : state)
        grid.viewport()->repaint();
    state.counters["top_row"] = grid.TopRow();
}
BENCHMARK(BM_PaintScrolled)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A form post recorded into the shown list as the main window's recorder does it (a row, its
// address and a GET, then the body, then both columns fitted), at 100,000 rows, without (0) and
// with (1) the journal.
void BM_RecordPostIntoTheList(benchmark::State &state)
{
    QTemporaryDir dir;
    TestGrid grid;
    grid.resize(800, 300);
    grid.show();
    RecordingSession *model = grid.session();
    std::unique_ptr<Journal> journal;
    if (state.range(1))
        journal = std::make_unique<Journal>(model, Journal::Options{dir.path(), {}, 250});
    auto record = [&](qint64 i) {
        model->resizeRows(model->rows() + 1);
        const int row = model->rows() - 1;
        model->setCellText(model->idAt(row), UrlColumn, address(i));
        RequestRecord request;
        request.method = "GET";
        request.recorded = QDateTime::currentDateTimeUtc();
        request.window = RequestWindow::Main;
        model->setRequest(model->idAt(row), request);
        request.method = "POST";
        request.body = QByteArray(1000, char('a' + i % 26));
        request.contentType = "application/x-www-form-urlencoded";
        request.source = BodySource::Network;
        model->setBody(model->idAt(row), request);
        grid.FitColumnWidth(UrlColumn);
        grid.FitColumnWidth(PostDataColumn);
    };
    const qint64 rows = state.range(0);
    for (qint64 i = 0; i < rows; ++i) {
        model->resizeRows(model->rows() + 1);
        model->setCellText(model->idAt(int(i)), UrlColumn, address(i));
    }
    if (journal)
        journal->flush();
    qint64 i = rows;
    for (auto _ : state)
        record(++i);
    if (journal) {
        journal->flush();
        if (!journal->isRecording())
            state.SkipWithError(qPrintable(journal->errorText()));
    }
    state.counters["rows"] = double(model->rows());
}
BENCHMARK(BM_RecordPostIntoTheList)->Args({100000, 0})->Args({100000, 1})->Iterations(5000)->Unit(benchmark::kMicrosecond);

// Rows as the recorder leaves them for a form post of the main window: a 100-byte address and a
// 1,000-byte body, shown in a list. bytes_per_row is the process's growth a row; payload_per_row
// the row's own bytes.
void BM_MemoryPerRow(benchmark::State &state)
{
    const int rows = int(state.range(0));
    QByteArray url = address(0);
    url = url.leftJustified(100, 'x');
    for (auto _ : state) {
        const qint64 before = anonymousMemory();
        auto grid = std::make_unique<TestGrid>();
        grid->resize(800, 300);
        grid->show();
        RecordingSession *model = grid->session();
        for (int r = 0; r < rows; ++r) {
            model->resizeRows(r + 1);
            QByteArray u = url;
            const QByteArray n = QByteArray::number(r);
            u.replace(100 - n.size(), n.size(), n);
            model->setCellText(model->idAt(r), UrlColumn, u);
            RequestRecord request;
            request.method = "POST";
            request.body = QByteArray(1000, 'b');
            request.body.replace(0, n.size(), n);
            request.contentType = "application/x-www-form-urlencoded";
            request.recorded = QDateTime::currentDateTimeUtc();
            request.window = RequestWindow::Main;
            request.source = BodySource::Network;
            model->setBody(model->idAt(r), request);
            // The window's events run between navigations: what the list posted to itself is
            // handled and freed, as in the program.
            if (r % 1000 == 999)
                QCoreApplication::processEvents();
        }
        // The measured widths the fit keeps are part of a row's cost (a body's measure is slow and
        // the same for every size, so only the addresses are measured here).
        grid->FitColumnWidth(UrlColumn);
        const qint64 after = anonymousMemory();
        state.counters["bytes_per_row"] = double(after - before) / rows;
        state.counters["payload_per_row"] = 1100;
        state.PauseTiming();
        grid.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_MemoryPerRow)->Arg(1000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

TS_WIDGET_BENCHMARK_MAIN()
