// Reading a HAR file into rows (readHarFile), as opening one does on its reading thread: the whole
// walk over the document and every entry's parse, without the list. Arg 1: entries; arg 2: 0 for
// another program's compact file (about 200 bytes an entry: a million entries make 200 MB), 1 for
// one Trailscribe wrote (laid out with indents, about 1.2 KB an entry). The file is written once
// per size, in the system's temporary folder.
#include "bench/corebenchmain.h"
#include "bench/harbenchfiles.h"
#include "core/harreader.h"
#include "core/harwriter.h"
#include "core/utctime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

namespace {

QByteArray compactEntry(qint64 i)
{
    return R"({"startedDateTime":"2026-03-04T05:06:07.089Z","request":{"method":"GET","url":")" + benchAddress(i)
        + R"(","headers":[]},"response":{"status":200},"time":)" + QByteArray::number(i % 1000) + "}";
}

bool writeCompact(const QString &fileName, int entries)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(R"({"log":{"version":"1.2","creator":{"name":"Bench","version":"1"},"entries":[)");
    for (int i = 0; i < entries; ++i)
        file.write((i ? "," : "") + compactEntry(i));
    return file.write("]}}\n") > 0;
}

void BM_ReadHarFile(benchmark::State &state)
{
    const int entries = int(state.range(0));
    const bool ours = state.range(1) != 0;
    const QString fileName = QDir::temp().filePath(
        QStringLiteral("ts-bench-readhar-%1-%2.har").arg(entries).arg(ours ? QStringLiteral("ours") : QStringLiteral("compact")));
    if (!QFile::exists(fileName) && !(ours ? writeBenchHar(fileName, entries, 0) : writeCompact(fileName, entries))) {
        state.SkipWithError("the HAR file cannot be written");
        return;
    }
    qsizetype rows = 0;
    for (auto _ : state) {
        const HarReadResult read = readHarFile(fileName);
        if (!read.error.isEmpty()) {
            state.SkipWithError(qPrintable(read.error));
            return;
        }
        rows = read.rows.size();
    }
    state.counters["rows"] = double(rows);
    state.counters["file_MB"] = double(QFileInfo(fileName).size()) / 1e6;
    state.SetBytesProcessed(state.iterations() * QFileInfo(fileName).size());
}

} // namespace

BENCHMARK(BM_ReadHarFile)
    ->Args({10000, 0})
    ->Args({1000000, 0})
    ->Args({150000, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

TS_CORE_BENCHMARK_MAIN()
