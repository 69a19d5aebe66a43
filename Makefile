# Quorvo Space. `make run` plays, `make test` tests; both install what is missing first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
ARGS ?=
MAKEFLAGS += --no-print-directory

.PHONY: all deps configure build run test test-asan test-tsan fuzz-smoke bench clean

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
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 bash tools/run-tests.sh build-asan

test-tsan: deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DQUORVO_TSAN=ON -DQUORVO_BENCH=OFF > /dev/null
	@cmake --build build-tsan -j $(JOBS)
	@bash tools/run-tests.sh build-tsan

fuzz-smoke: deps
	@CXX=clang++ CC=clang cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVO_FUZZ=ON > /dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@bash tools/run-fuzz.sh build-fuzz 2000

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	@rm -rf $(BUILD_DIR) build-asan build-tsan build-fuzz
