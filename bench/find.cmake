ts_add_bench(NAME bench_find SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_find.cpp LIBS ts_urllist)
