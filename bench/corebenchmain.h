/*
 * Supplies the main function for benchmarks that need only Qt Core's application object, with no
 * widgets.
 */
#pragma once

// The main of a benchmark that needs only Qt Core's application object.

#include <QCoreApplication>
#include <benchmark/benchmark.h>

// The application object is built before the benchmark library reads its flags and lives until
// main returns, so every benchmark can use Qt classes that need one. main returns 0 whatever the
// runs gave, even when a benchmark was skipped with an error.
#define TS_CORE_BENCHMARK_MAIN()                                                                                      \
    int main(int argc, char **argv)                                                                                   \
    {                                                                                                                 \
        QCoreApplication app(argc, argv);                                                                             \
        benchmark::Initialize(&argc, argv);                                                                           \
        benchmark::RunSpecifiedBenchmarks();                                                                          \
        benchmark::Shutdown();                                                                                        \
        return 0;                                                                                                     \
    }
