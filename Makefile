# Quorvo Space. `make run` plays, `make test` tests; both install what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
ARGS ?=
MAKEFLAGS += --no-print-directory

.PHONY: all deps configure build run test test-asan test-tsan fuzz-smoke fuzz-long bench clean

all: build

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@bash tools/run-game.sh $(BUILD_DIR) $(ARGS)

test: build fuzz-smoke
	@bash tools/run-tests.sh $(BUILD_DIR)

test-asan: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORVO_ASAN=ON -DQUORVO_BENCH=OFF > /dev/null
	@cmake --build build-asan -j $(JOBS)
	@bash tools/run-sanitized-tests.sh build-asan asan

test-tsan: deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DQUORVO_TSAN=ON -DQUORVO_BENCH=OFF > /dev/null
	@cmake --build build-tsan -j $(JOBS)
	@bash tools/run-sanitized-tests.sh build-tsan tsan

fuzz-smoke: deps
	@CXX=clang++ CC=clang cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVO_FUZZ=ON > /dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@bash tools/run-fuzz.sh build-fuzz 2000

# make fuzz-long FUZZ_SECONDS=1800: every fuzz target for that long (or ten million inputs) each.
FUZZ_SECONDS ?= 600
fuzz-long: deps
	@CXX=clang++ CC=clang cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVO_FUZZ=ON > /dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@bash tools/fuzz-long.sh build-fuzz $(FUZZ_SECONDS)

# The frame and scene benchmarks draw: without a display they run on a private virtual one.
bench: build
	@if [ -n "$$DISPLAY" ]; then run=""; else run="bash tools/with-display.sh"; fi; \
	for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $$run $$b || exit 1; done

clean:
	@rm -rf $(BUILD_DIR) build-asan build-tsan build-fuzz
