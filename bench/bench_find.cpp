// Finding a text in the list. Rows as the recorder leaves them for a form post of the main
// window: a 100-byte address ("http://www.example.com/path/…", the row number at its end) and
// a 1,000-byte body of its own ('b's, the row number at its start), about 1.1 GB at 1,000,000
// rows. Every 1,000th row holds "Needle" near the end of its body.
//
// BM_FindInList: one whole search (start to done), for a text found in no address and only in
// one row of 1,000 (every byte of every row is read), and for one that every address holds
// (each row is done after a few bytes).
// BM_FindKeystroke: one keystroke in the find bar over the list shown in a TListGrid: the time
// until the key has been handled (the first match from the current row is current and the
// count shown), then until the count is final, and the longest turn of the event loop while
// the scan went on (how long other input could have waited).
#include "bench/widgetbenchmain.h"
#include "tests/support/testgrid.h"
#include "core/listcolumn.h"
#include "core/listsearch.h"
#include "core/recordingsession.h"
#include "core/requestlistmodel.h"
#include "urllist/findbar.h"
#include "urllist/listgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

void fillRows(RecordingSession &model, int rows)
{
    QByteArray url = QByteArray("http://www.example.com/path/").leftJustified(100, 'x');
    model.resizeRows(rows);
    for (int r = 0; r < rows; ++r) {
        const QByteArray n = QByteArray::number(r);
        QByteArray u = url;
        u.replace(100 - n.size(), n.size(), n);
        model.setCellText(model.idAt(r), UrlColumn, u);
        RequestRecord request;
        request.method = "POST";
        request.body = QByteArray(1000, 'b');
        request.body.replace(0, n.size(), n);
        if (r % 1000 == 999)
            request.body.replace(990, 6, "Needle");
        request.contentType = "application/x-www-form-urlencoded";
        request.window = RequestWindow::Main;
        model.setBody(model.idAt(r), request);
    }
}

// One list at a time, kept between the runs of the same size.
RecordingSession &listOf(int rows)
{
    static std::unique_ptr<RecordingSession> model;
    if (!model || model->rows() != rows) {
        model.reset();
        model = std::make_unique<RecordingSession>();
        fillRows(*model, rows);
    }
    return *model;
}

void BM_FindInList(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const bool everyAddress = state.range(1) != 0;
    const QByteArray needle = everyAddress ? "EXAMPLE.com" : "needle";
    RecordingSession &model = listOf(rows);
    ListSearch search(&model);
    for (auto _ : state) {
        search.start({}, 0); // a fresh search, not a narrowed one
        search.start(needle, rows / 2);
        search.run(std::chrono::hours(1));
        benchmark::DoNotOptimize(search.matchCount());
    }
    state.counters["rows"] = rows;
    state.counters["matches"] = search.matchCount();
    state.counters["bytes"] = benchmark::Counter(double(rows) * 1100, benchmark::Counter::kIsIterationInvariantRate,
                                                 benchmark::Counter::kIs1024);
}
BENCHMARK(BM_FindInList)
    ->ArgsProduct({{1000, 100000, 1000000}, {0, 1}})
    ->ArgNames({"rows", "everyAddress"})
    ->Unit(benchmark::kMillisecond);

void type(QLineEdit *field, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
}

void BM_FindKeystroke(benchmark::State &state)
{
    const int rows = int(state.range(0));
    auto grid = std::make_unique<TestGrid>();
    RecordingSession &model = *grid->session();
    fillRows(model, rows);
    auto bar = std::make_unique<TFindBar>(grid.get());
    grid->resize(800, 300);
    grid->show();
    bar->open();
    QLineEdit *field = bar->field();
    double handled = 0;
    double final = 0;
    double longestTurn = 0;
    int keystrokes = 0;
    for (auto _ : state) {
        // "needl" then "e": a new search, then one narrowed to the first one's matches.
        field->clear();
        grid->SetCurrentCell(0, rows / 2);
        for (QChar c : QStringLiteral("needle")) {
            QElapsedTimer t;
            t.start();
            type(field, Qt::Key(c.toUpper().unicode()), QString(c));
            handled = std::max(handled, t.nsecsElapsed() / 1e6);
            while (!bar->search().isDone()) {
                QElapsedTimer turn;
                turn.start();
                QApplication::processEvents();
                longestTurn = std::max(longestTurn, turn.nsecsElapsed() / 1e6);
            }
            final = std::max(final, t.nsecsElapsed() / 1e6);
            ++keystrokes;
        }
    }
    state.counters["worst_handled_ms"] = handled;
    state.counters["worst_final_count_ms"] = final;
    state.counters["longest_loop_turn_ms"] = longestTurn;
    state.counters["keystrokes"] = keystrokes;
    state.counters["rows"] = rows;
}
BENCHMARK(BM_FindKeystroke)->Arg(1000)->Arg(100000)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

TS_WIDGET_BENCHMARK_MAIN()
