# The two set-up commands: `make run` and `make test`. Both install what a fresh Debian 12
# machine lacks, configure and build.
BUILD := build
SAN_BUILD := build-san
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test test-release test-sanitized bench fuzz hostile soak replays clean

all: build

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The game runs from its folder, which holds the assets and its data.dat.
run: build
	cd $(BUILD)/game && ./zq

test: deps
	$(MAKE) test-release CMAKE_FLAGS="-DZQ_WERROR=ON $(CMAKE_FLAGS)"
	$(MAKE) test-sanitized

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# AddressSanitizer and UndefinedBehaviorSanitizer over the whole suite, plus a short run of every
# fuzzer on its seed corpus.
test-sanitized: deps
	CC=clang CXX=clang++ cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	    -DZQ_SANITIZE=ON -DZQ_FUZZ=ON -DZQ_BENCH=OFF -DZQ_WERROR=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/zq_bench
	scripts/timedemo $(BUILD) replays/full-1.txt

# A million frames of random play under AddressSanitizer, every stage in turn; fails on a crash,
# a sanitizer report or resident memory that grows once every stage has been played. The soak
# program is built optimised (its own build folder) so the million frames take minutes, not half
# an hour, and plays the release build's assets. The quarantine of freed memory is kept small so
# that it does not read as growth.
SOAK_BUILD := build-soak
SOAK_FRAMES ?= 1000000
soak: build
	CC=clang CXX=clang++ cmake -S . -B $(SOAK_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DZQ_SANITIZE=ON -DZQ_FUZZ=OFF -DZQ_BENCH=OFF -DZQ_CONTENT=OFF -DZQ_WERROR=ON
	cmake --build $(SOAK_BUILD) -j $(JOBS) --target zq_soak
	ASAN_OPTIONS=quarantine_size_mb=1:halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	    $(SOAK_BUILD)/tools/zq_soak --frames $(SOAK_FRAMES) --game $(BUILD)/game

# Records the runs under replays/ again (only when a rule change is meant to change them).
replays: build
	scripts/record-replays $(BUILD)

# Longer fuzzing: FUZZ_SECONDS per target. The fuzzers are built optimised, with the sanitizers,
# in a folder of their own: many times the inputs per second of the Debug build of test-sanitized.
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS ?= 300
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DZQ_SANITIZE=ON -DZQ_FUZZ=ON -DZQ_BENCH=OFF -DZQ_CONTENT=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target zq_fuzzers
	ZQ_FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --test-dir $(FUZZ_BUILD) -L fuzz --output-on-failure

# The game killed at moments spread over a stage-clear save, with and without an old data.dat
# (HOSTILE_KILLS per case); minutes long, so not part of `make test`.
HOSTILE_KILLS ?= 120
hostile: build
	scripts/kill-during-save $(BUILD) $(HOSTILE_KILLS)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(SOAK_BUILD) $(FUZZ_BUILD)
