ts_add_bench(NAME bench_session SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_session.cpp LIBS ts_urllist ts_journal)
