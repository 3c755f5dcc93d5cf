ts_add_bench(NAME bench_readhar SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_readhar.cpp LIBS ts_core)
