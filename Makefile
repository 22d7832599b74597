# Set-up, build, run and test on a fresh Debian machine.
#   make run    install what is missing, build, run the suite on the default emulated PC
#   make test   install what is missing, check the formatting, build and run all tests
#               (ASan+UBSan, and TSan for the concurrency tests)
#   make bench  build and run the benchmarks

# Debian packages the build and the tests need. Only the missing ones are installed.
PACKAGES := g++ cmake ninja-build make libgtest-dev libgmock-dev libbenchmark-dev \
            clang clang-format libclang-rt-14-dev libfltk1.3-dev xvfb xauth

# What only the tests need besides: a browser without a screen for the pictures of pages
# (HTML=1), and PNG reading for its screenshots.
TEST_PACKAGES := chromium libpng-dev

# Only for make bench: libzvbi, the peer that the reception benchmark measures ours beside.
BENCH_PACKAGES := libzvbi-dev pkg-config

JOBS ?= $(shell nproc)
CMAKE_GEN := -G Ninja

.PHONY: all deps test-deps bench-deps build run test test-san test-tsan test-fuzz bench format format-check clean

all: build

# Installs the Debian packages of the list given that are missing.
define install_missing
	@missing=""; \
	for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then sudo=""; else sudo="sudo"; fi; \
	  $$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	  $$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))

test-deps: deps
	$(call install_missing,$(TEST_PACKAGES))

bench-deps: deps
	$(call install_missing,$(BENCH_PACKAGES))

build: deps
	cmake -S . -B build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

# Builds only the program it runs and what the machine beside it boots, not the tests.
run: deps
	cmake -S . -B build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS) --target ttxskimlo
	@bash scripts/run.sh build

# The ThreadSanitizer run and a short fuzzing run go first so that the run of every test
# closes the output.
test: test-deps
	$(MAKE) --no-print-directory format-check
	$(MAKE) --no-print-directory test-tsan
	$(MAKE) --no-print-directory test-fuzz
	$(MAKE) --no-print-directory test-san

test-san: test-deps
	cmake -S . -B build-san $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVORNAK_SANITIZE=address,undefined
	cmake --build build-san -j $(JOBS)
	cd build-san && ctest --output-on-failure -j $(JOBS) --timeout 300

test-tsan: deps
	cmake -S . -B build-tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVORNAK_SANITIZE=thread
	cmake --build build-tsan -j $(JOBS) --target concurrency_tests
	cd build-tsan && ctest --output-on-failure -j $(JOBS) --timeout 300 -L concurrency

# Every reader of outside input under libFuzzer (clang, ASan+UBSan), FUZZ_SECONDS each,
# from seeds of the repository's own files (scripts/fuzz.sh).
FUZZ_SECONDS ?= 6
FUZZ_TARGETS := tele_request_fuzz ts_demux_fuzz profile_fuzz regedit_fuzz inifile_fuzz t42_fuzz \
                tti_fuzz channels_fuzz capture_thread_fuzz firmware_fuzz vxd_image_fuzz driver_image_fuzz
test-fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug \
	  -DVORNAK_SANITIZE=address,undefined -DVORNAK_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target $(FUZZ_TARGETS) tele keldrin_bin vornakm_vxd
	bash scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

bench: bench-deps
	cmake -S . -B build-bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DVORNAK_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@bash scripts/bench.sh build-bench

# Every tracked C and C++ file as .clang-format says: format-check says which differ,
# format rewrites them.
format-check: deps
	@bash scripts/format.sh --check

format: deps
	@bash scripts/format.sh

clean:
	rm -rf build build-san build-tsan build-fuzz build-bench
