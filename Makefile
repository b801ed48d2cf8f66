# Everything a newcomer needs: `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
CLANG_BUILD ?= build-clang
CMAKE_ARGS ?=

FUZZ_BUILD ?= build-fuzz
SECONDS ?= 60

.PHONY: all deps build run run-shell test test-asan test-clang bench oom-sweep fuzz clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD)

# The desktop shell where there is a display (and it was built), else the terminal
# interpreter.
run: build
	@if { [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; } && [ -x $(BUILD)/src/tavrow ]; then \
	  exec $(BUILD)/src/tavrow; else exec $(BUILD)/src/tavro; fi

run-shell: build
	@exec $(BUILD)/src/tavrow

test: build
	cd $(BUILD) && ctest --output-on-failure -j$$(nproc)

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRO_SANITIZE=ON \
	  -DTAVRO_SHELL=OFF -DTAVRO_GC_STRESS_TESTS=ON $(CMAKE_ARGS)

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j$$(nproc)

# The plain tests once more, built with Clang (CI keeps both compilers warning-free).
$(CLANG_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(CLANG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  $(CMAKE_ARGS)

test-clang: deps $(CLANG_BUILD)/build.ninja
	cmake --build $(CLANG_BUILD)
	cd $(CLANG_BUILD) && ctest --output-on-failure -j$$(nproc)

# Against the distribution's /usr/bin/python3 (or BENCH_PYTHON) and lua5.4.
bench: build
	@scripts/install-deps --bench
	@bench/run $(BUILD)/src/tavro

# Every language test with its Nth allocation failing, for N = 1, 2, ... (long).
oom-sweep: build
	python3 tests/fuzz/oom_sweep.py $(BUILD)/src/tavro

# The libFuzzer harnesses side by side, SECONDS each (make fuzz SECONDS=7200); what they
# find lands in fuzz-work/NAME/faults.
$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTAVRO_FUZZ=ON -DTAVRO_KERNEL=OFF $(CMAKE_ARGS)

fuzz: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD)
	tests/fuzz/run_fuzz.sh $(FUZZ_BUILD) $(SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(CLANG_BUILD) $(FUZZ_BUILD)
