// Recording row after row, from an empty list up to the size given: the slowest single row is the
// longest the window can be held by one navigation, which must stay under a frame (16 ms) however
// long the list. "alone" times the session by itself; "shown" with everything the program hangs
// on it: the list model, the grid that draws it and the journal that follows it.
#include "bench/widgetbenchmain.h"
#include "bench/anonymousmemory.h"
#include "core/recordingsession.h"
#include "core/requestlistmodel.h"
#include "journal/journal.h"
#include "tests/support/testgrid.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <chrono>
#include <memory>

namespace {

// The time this thread has run, in ms: unlike the wall clock, it leaves out the time the machine
// gave to other programs meanwhile.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

QByteArray address(qint64 i)
{
    return QByteArray("http://www.example.com/path/").leftJustified(90, 'x') + QByteArray::number(i).rightJustified(10, '0');
}

void BM_AppendRowByRow(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const bool shown = state.range(1) != 0;
    const QByteArray body(1024, 'b');
    double slowest = 0, slowestCpu = 0, total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        std::unique_ptr<TestGrid> grid;
        std::unique_ptr<RecordingSession> own;
        RecordingSession *session = nullptr;
        std::unique_ptr<Journal> journal;
        if (shown) {
            grid = std::make_unique<TestGrid>();
            grid->resize(800, 300);
            grid->show();
            session = grid->session();
            journal = std::make_unique<Journal>(session, Journal::Options{dir.path(), {}, 250});
        } else {
            own = std::make_unique<RecordingSession>();
            session = own.get();
        }
        RequestRecord get;
        get.method = "GET";
        get.recorded = QDateTime::currentDateTimeUtc();
        get.window = RequestWindow::Main;
        const CapturedBody captured{body, "application/x-www-form-urlencoded", {}, BodySource::Network, false};
        state.ResumeTiming();
        for (int i = 0; i < rows; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const double startCpu = threadMs();
            const quint64 id = session->recordNavigation(address(i), get);
            session->attachBody(id, captured);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            slowest = std::max(slowest, ms);
            slowestCpu = std::max(slowestCpu, threadMs() - startCpu);
            total += ms;
        }
        state.PauseTiming();
        if (journal)
            journal->finish();
        journal.reset();
        grid.reset();
        own.reset();
        state.ResumeTiming();
    }
    state.counters["slowest_append_ms"] = slowest;
    state.counters["slowest_append_cpu_ms"] = slowestCpu;
    state.counters["mean_append_us"] = total * 1000 / double(rows) / double(state.iterations());
    state.counters["rows"] = rows;
}
BENCHMARK(BM_AppendRowByRow)
    ->ArgNames({"rows", "shown"})
    ->Args({1000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({1000, 1})
    ->Args({100000, 1})
    ->Args({1000000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// What a recorded row costs in memory: a 100-byte address and a 1 KB body, the session alone.
// bytes_per_row is the process's growth a row, payload_per_row the row's own bytes.
void BM_SessionMemoryPerRow(benchmark::State &state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        const qint64 before = anonymousMemory();
        auto session = std::make_unique<RecordingSession>();
        RequestRecord get;
        get.method = "GET";
        get.recorded = QDateTime::currentDateTimeUtc();
        get.window = RequestWindow::Main;
        for (int i = 0; i < rows; ++i) {
            QByteArray body(1024, 'b');
            body.replace(0, 10, QByteArray::number(i).rightJustified(10, '0'));
            const quint64 id = session->recordNavigation(address(i), get);
            session->attachBody(id, {body, "application/x-www-form-urlencoded", {}, BodySource::Network, false});
        }
        const qint64 after = anonymousMemory();
        state.counters["bytes_per_row"] = double(after - before) / rows;
        state.counters["payload_per_row"] = 100 + 1024;
        state.counters["ratio"] = double(after - before) / rows / (100 + 1024);
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_SessionMemoryPerRow)->Arg(1000)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TS_WIDGET_BENCHMARK_MAIN()
