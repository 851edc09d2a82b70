# The two set-up commands: `make run` and `make test`. Both install what a fresh Debian 12
# machine lacks, configure and build.
BUILD := build
SAN_BUILD := build-san
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

PREFIX ?= /usr/local

.PHONY: all deps configure build install package run test test-release test-sanitized test-web bench \
        fuzz hostile soak replays test-threads clean run-scores web web-deps web-configure web-node web-serve \
        windows windows-deps test-windows release format

all: build

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The game, its data, desktop entry, icons, AppStream metadata and manual page under PREFIX.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package (zq_VERSION_ARCH.deb in the build folder): `apt install ./build/zq_*.deb`.
package: build
	cd $(BUILD) && cpack -G DEB

# The score server on the embedded store, with the game's page under /play/ when make web built it.
# Only what serving needs is built: the server and the game's data, not the tests or the game.
SCORES_LISTEN ?= 127.0.0.1:8615
run-scores: configure
	cmake --build $(BUILD) -j $(JOBS) --target zq-scores
	@site=""; if [ -f $(WEB_BUILD)/site/index.html ]; then site="--site $(CURDIR)/$(WEB_BUILD)/site"; \
	    else echo "run-scores: no game page under /play/ yet (make web builds it)"; fi; \
	    exec $(BUILD)/server/zq-scores serve --listen $(SCORES_LISTEN) --data $(CURDIR)/$(BUILD)/game \
	        --store sqlite:$(CURDIR)/$(BUILD)/scores.db $$site

# The game runs from its folder, which holds the assets and its data.dat.
run: build
	cd $(BUILD)/game && ./zq

test: deps
	$(MAKE) test-release CMAKE_FLAGS="-DZQ_WERROR=ON $(CMAKE_FLAGS)"
	$(MAKE) test-web CMAKE_FLAGS="-DZQ_WERROR=ON $(CMAKE_FLAGS)" WEB_CMAKE_FLAGS="-DZQ_WERROR=ON"
	$(MAKE) test-sanitized
	$(MAKE) test-threads CMAKE_FLAGS="$(CMAKE_FLAGS)"
	if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then \
	    $(MAKE) test-windows WINDOWS_CMAKE_FLAGS="-DZQ_WERROR=ON"; fi

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# AddressSanitizer and UndefinedBehaviorSanitizer over the whole suite, plus a short run of every
# fuzzer on its seed corpus.
test-sanitized: deps
	CC=clang CXX=clang++ cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	    -DZQ_SANITIZE=ON -DZQ_FUZZ=ON -DZQ_BENCH=OFF -DZQ_WERROR=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)

# ThreadSanitizer over the games that play on threads of their own (sessions, platform
# contexts): only their test program is built, reading the release build's game data.
TSAN_BUILD := build-tsan
test-threads: build
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQ_SANITIZE_THREAD=ON \
	    -DZQ_BENCH=OFF -DZQ_WERROR=ON -DZQ_THREAD_TESTS_GAME_DIR=$(CURDIR)/$(BUILD)/game $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target zq_thread_tests
	TSAN_OPTIONS=halt_on_error=1 $(TSAN_BUILD)/tests/zq_thread_tests

# (web builds the page for page-seek-bench, and the node program with it.)
bench: build web
	$(BUILD)/bench/zq_bench
	scripts/timedemo-compare $(BUILD) $(WEB_BUILD)/node/zq.js replays/full-1.txt
	scripts/verify-bench $(BUILD) replays/full-2.txt
	scripts/score-load $(BUILD)
	scripts/worker-bench $(BUILD)
	scripts/front-bench $(BUILD)
	scripts/rank-bench $(BUILD)
	scripts/page-seek-bench $(WEB_BUILD)/site replays/full-2.txt
	scripts/list-runs-bench $(BUILD)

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

# The WebAssembly build: Debian's emscripten, zlib, libpng and libmd from Debian's source
# packages (built once into $(WEB_BUILD)/deps), the game's assets from the native build. The page
# goes to $(WEB_BUILD)/site, the node program to $(WEB_BUILD)/node/zq.js.
WEB_BUILD := build-web
WEB_CMAKE_FLAGS ?=
WEB_PORT ?= 8614
# emcc runs its JavaScript tools with Debian's node modules.
export NODE_PATH ?= /usr/share/nodejs

web-deps: deps
	scripts/build-web-deps $(WEB_BUILD)/deps

web-configure: web-deps
	emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	    -DZQ_NATIVE_GAME_DIR=$(CURDIR)/$(BUILD)/game $(WEB_CMAKE_FLAGS)

web: build web-configure
	cmake --build $(WEB_BUILD) -j $(JOBS)

web-node: web-configure
	cmake --build $(WEB_BUILD) -j $(JOBS) --target zq_node

# The web build's own tests (every recorded run under node against the native program, and the
# page's) against the native build made by test-release.
test-web: web
	ctest --test-dir $(WEB_BUILD) --output-on-failure -j $(JOBS)

web-serve: web
	scripts/web-serve $(WEB_BUILD)/site $(WEB_PORT)

# The Windows release: the game cross-built with mingw-w64, with SDL2, SDL2_mixer (WAV), libpng,
# zlib and libmd from Debian's source packages (scripts/build-windows-deps, built once into
# $(WINDOWS_BUILD)/deps and kept for other clones in ~/.cache/zq), and the native build's archives:
# $(WINDOWS_BUILD)/zq-VERSION-windows-x64.zip.
WINDOWS_BUILD := build-windows
WINDOWS_CMAKE_FLAGS ?=

windows-deps: deps
	scripts/build-windows-deps $(WINDOWS_BUILD)/deps

windows: build windows-deps
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/windows-toolchain.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DZQ_NATIVE_GAME_DIR=$(CURDIR)/$(BUILD)/game $(WINDOWS_CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The zip's DLLs, and under Wine every recorded run against the native program, the bad-input
# cases and the real window.
test-windows: windows
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS)

# Every artefact of the version (set once, in project() of CMakeLists.txt) in
# $(BUILD)/release/VERSION/: the Debian package, the Windows zip, the page as a tarball, the source
# (git archive of the checked-out commit) and SHA256SUMS over them (scripts/make-release).
VERSION := $(shell awk '/^project/ { for (i = 1; i < NF; i++) if ($$i == "VERSION") \
                                       print $$(i + 1) }' CMakeLists.txt)
release: build web windows
	scripts/make-release $(BUILD) $(WEB_BUILD) build-windows $(VERSION)

# Rewrites every C and C++ source as the checked-in .clang-format says; make test checks it
# (scripts/check-format).
format: deps
	find src tools tests bench fuzz server -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' \
	    -o -name '*.cpp' \) -print0 | xargs -0 clang-format --style=file -i

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(SOAK_BUILD) $(FUZZ_BUILD) $(WEB_BUILD) $(WINDOWS_BUILD)
