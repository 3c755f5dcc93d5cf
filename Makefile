# Trailscribe: set up, build, run, test.
BUILD ?= build
JOBS  ?= $(shell nproc)
# `make install PREFIX=/usr DESTDIR=/tmp/stage` lays the program out under $(DESTDIR)$(PREFIX).
PREFIX ?= /usr/local
DESTDIR ?=
# Options given to CMake when the build tree is configured. The benchmarks (Google Benchmark) are off
# by default so that installing and packaging do not need it; the targets that run them switch them on.
CMAKE_OPTIONS ?=
# The sanitized unit tests and the fuzzers have build trees of their own.
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# How long `make fuzz` runs each fuzzer, in seconds (CI: 60).
FUZZ_SECONDS ?= 10

.PHONY: all deps configure build run test test-asan test-debian13 fuzz fuzz-seeds bench install package package-debian13 clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_OPTIONS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run $(BUILD)/app/trailscribe

# Also for the prerequisites (configure, build) of these two targets.
test bench: CMAKE_OPTIONS += -DTRAILSCRIBE_BENCH=ON

test: build
	@scripts/test $(BUILD)

# The tests that need no web engine, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRAILSCRIBE_SANITIZE=ON $(CMAKE_OPTIONS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS) --target sanitized_tests
	@scripts/test-asan $(ASAN_BUILD)

# The fuzzers (libFuzzer, Clang) built and run for FUZZ_SECONDS each over their corpus in fuzz/corpus.
fuzz:
	@scripts/install-deps fuzz
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DTRAILSCRIBE_FUZZ=ON $(CMAKE_OPTIONS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@scripts/fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Writes the fuzzers' seeds again from the tests' files in tests/data (rich text seeds are kept by hand).
fuzz-seeds:
	@scripts/install-deps fuzz
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DTRAILSCRIBE_FUZZ=ON $(CMAKE_OPTIONS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_seeds
	@ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=suppressions=$(CURDIR)/scripts/ubsan.supp \
	  $(FUZZ_BUILD)/fuzz/fuzz_seeds tests/data fuzz/corpus

# The same tree built and tested in a Debian 13 root against its Qt 6.8 (needs root; see README).
test-debian13:
	@scripts/debian13 test

bench: build
	@scripts/bench $(BUILD)

install: configure
	@cmake --build $(BUILD) -j $(JOBS) --target trailscribe
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A .deb of the program in $(BUILD)/, its dependencies worked out by dpkg-shlibdeps.
package: configure
	@cmake --build $(BUILD) -j $(JOBS) --target trailscribe
	@cd $(BUILD) && cpack -G DEB

# The .deb built in the Debian 13 root, into build-debian13/.
package-debian13:
	@scripts/debian13 package

clean:
	rm -rf $(BUILD)
