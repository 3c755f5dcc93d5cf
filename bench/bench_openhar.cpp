// A HAR file opened into the shown list as the window does it ("Open From File (HAR)…", a file
// dropped on the list): how long the window goes without handling its events meanwhile. A timer
// ticks every 5 ms while the file is read and its rows go into the list; longest_stall_ms is the
// longest time between two ticks, open_ms the whole open. Arg 1: entries; arg 2: the size of each
// one's urlencoded body (0: a GET), with a 100-byte address each.
#include "bench/widgetbenchmain.h"
#include "tests/support/testgrid.h"
#include "app/haropener.h"
#include "bench/harbenchfiles.h"
#include "core/harwriter.h"
#include "core/utctime.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace {

void BM_OpenHarStall(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("list.har"));
    if (!writeBenchHar(fileName, int(state.range(0)), int(state.range(1)))) {
        state.SkipWithError("cannot write the HAR file");
        return;
    }
    double longest = 0, whole = 0;
    for (auto _ : state) {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *panel = new QWidget(&window);
        auto *panelLayout = new QVBoxLayout(panel);
        auto *list = new TestGrid(panel);
        panelLayout->addWidget(list);
        layout->addWidget(panel);
        window.resize(800, 600);
        window.show();
        HarOpener opener(list->session(), list, &window);

        QElapsedTimer sinceTick;
        qint64 longestNs = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestNs = std::max(longestNs, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        QElapsedTimer clock;
        clock.start();
        sinceTick.start();
        ticker.start();
        const bool opened = opener.open(fileName);
        longestNs = std::max(longestNs, sinceTick.nsecsElapsed());
        ticker.stop();
        whole = double(clock.nsecsElapsed()) / 1e6;
        longest = std::max(longest, double(longestNs) / 1e6);
        if (!opened || list->RowCount() != state.range(0) + 1)
            state.SkipWithError("the file was not opened whole");
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["open_ms"] = whole;
    state.counters["file_mb"] = double(QFile(fileName).size()) / (1 << 20);
}
BENCHMARK(BM_OpenHarStall)
    ->Args({1000, 1000})
    ->Args({100000, 1000})
    ->Args({1000000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

TS_WIDGET_BENCHMARK_MAIN()
