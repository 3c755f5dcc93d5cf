ts_add_bench(NAME bench_openhar SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_openhar.cpp LIBS ts_app)
ts_add_bench(NAME bench_exchange SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_exchange.cpp LIBS ts_app)
