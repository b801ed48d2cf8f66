# SPDX-License-Identifier: GPL-3.0-or-later
# Everything a newcomer needs: `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
CLANG_BUILD ?= build-clang
WEB_BUILD  ?= build-web
CMAKE_ARGS ?=

PACKAGE_BUILD ?= build-package
FUZZ_BUILD ?= build-fuzz
SECONDS ?= 60

.PHONY: all deps build run run-shell web test test-asan test-clang install package package-test \
        bench oom-sweep fuzz clean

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

# The page as static files in $(WEB_BUILD)/web (Emscripten): serve that folder, or open its
# index.html. Its terminal host for Node (the web tests, the benchmarks) is built beside it.
$(WEB_BUILD)/build.ninja:
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release -DTAVRO_GMP=OFF -DTAVRO_SHELL=OFF -DTAVRO_KERNEL=OFF

web: deps $(WEB_BUILD)/build.ninja
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD)

# The plain build also runs the web build's tests.
test: build web
	cmake -S . -B $(BUILD) -DTAVRO_WEB_BUILD=$(abspath $(WEB_BUILD)) >/dev/null
	cmake --build $(BUILD)
	cd $(BUILD) && ctest --output-on-failure -j$$(nproc)

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRO_SANITIZE=ON \
	  -DTAVRO_SHELL=OFF -DTAVRO_GUI_TESTS=OFF -DTAVRO_GC_STRESS_TESTS=ON -DTAVRO_NPM_TESTS=OFF -DTAVRO_HUB_TEST=OFF $(CMAKE_ARGS)

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j$$(nproc)

# The plain tests once more, built with Clang (CI keeps both compilers warning-free).
$(CLANG_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(CLANG_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTAVRO_GUI_TESTS=OFF -DTAVRO_NPM_TESTS=OFF -DTAVRO_HUB_TEST=OFF $(CMAKE_ARGS)

test-clang: deps $(CLANG_BUILD)/build.ninja
	cmake --build $(CLANG_BUILD)
	cd $(CLANG_BUILD) && ctest --output-on-failure -j$$(nproc)

# Installs the build under its prefix (CMAKE_ARGS=-DCMAKE_INSTALL_PREFIX=... when it is
# first configured; /usr/local by default); make install DESTDIR=stage stages it.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

# The Debian packages tavro, tavrow and tavro-kernel in $(PACKAGE_BUILD)/packages, from a
# build of their own for the prefix /usr (without the tests).
# The compiler and linker flags of Debian's packages (hardening) come from dpkg-buildflags.
$(PACKAGE_BUILD)/build.ninja:
	CFLAGS="$$(dpkg-buildflags --get CFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF $(CMAKE_ARGS)

package: deps $(PACKAGE_BUILD)/build.ninja
	cmake --build $(PACKAGE_BUILD)
	cd $(PACKAGE_BUILD) && cpack

# The packages checked with lintian, installed with apt-get (as root), tried and removed;
# make package-test PACKAGE_ROOT=--scratch-root installs them in a fresh minimal Debian
# (debootstrap) instead of this machine.
PACKAGE_ROOT ?=
package-test: package
	packaging/check-packages $(PACKAGE_ROOT) $(PACKAGE_BUILD)/packages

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
	rm -rf $(BUILD) $(ASAN_BUILD) $(CLANG_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD) $(WEB_BUILD)
