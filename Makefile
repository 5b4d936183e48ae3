# Thin wrapper over CMake and Ninja; see README.md.
# The plain build (make, make run, make install) needs only a C++20 compiler, CMake and Ninja
# and builds only the programs, without -Werror, so that a newer compiler's warning cannot stop
# a user's build. The tests build in trees of their own, so neither rebuilds the other.
BUILD      ?= build
TEST_BUILD ?= build/test
ASAN_BUILD ?= build/asan
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc 2>/dev/null || echo 4)
CMAKE_ARGS ?=
FUZZ_BUILD ?= build/fuzz
FUZZ_SECONDS ?= 60

.PHONY: all run test test-configure clean install package screenshots fuzz

all:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TESTS=OFF -DKV_WERROR=OFF \
	  $(CMAKE_ARGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: all
	KVDIR=examples/kv $(BUILD)/bin/kvlog

# Installs what the tests need (as root), then builds and runs them with warnings as errors.
test-configure:
	@tools/install-deps test
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_TESTS=ON -DKV_WERROR=ON \
	  $(CMAKE_ARGS)

test: test-configure
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKV_TESTS=ON -DKV_WERROR=ON \
	  -DKV_SANITIZE=ON $(CMAKE_ARGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) -L unit --output-on-failure -j $(JOBS)

# The libFuzzer targets (clang), run for FUZZ_SECONDS in all: make fuzz FUZZ_SECONDS=600.
fuzz:
	@tools/install-deps fuzz
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DKV_FUZZ=ON -DKV_TESTS=OFF -DKV_WERROR=ON $(CMAKE_ARGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	tests/fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

# make install PREFIX=/opt/kv (default /usr/local); DESTDIR=... stages it for a package.
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package in $(BUILD), e.g. build/kvlog-tinlock_1.0.0_amd64.deb; with ARCH=arm64 or
# ARCH=armhf a cross-built one in build/ports/$(ARCH).
ifeq ($(ARCH),)
package: all
	@tools/install-deps package
	SOURCE_DATE_EPOCH=$$(tools/source-date-epoch) && export SOURCE_DATE_EPOCH && umask 022 && \
	  cd $(BUILD) && cpack -G DEB
else
package:
	JOBS=$(JOBS) tools/test-ports package $(ARCH)
endif

# The Windows zip, cross-built with MinGW-w64: build/kvlog-tinlock-<version>-win64.zip.
.PHONY: package-windows
package-windows:
	JOBS=$(JOBS) tools/test-windows package

# The arm64 and armhf builds under qemu-user, clang with libc++, and the Windows build under
# Wine (tools/test-ports, which runs tools/test-windows).
.PHONY: test-ports
test-ports:
	JOBS=$(JOBS) tools/test-ports

# Release files, the same bytes for the same commit (see "Releases" in README.md): make dist
# writes the source archive build/kvlog-tinlock-<version>.tar.gz, make release it, the three
# Debian packages and the Windows zip into build/release with SHA256SUMS. Both refuse a work
# tree with uncommitted changes.
.PHONY: dist release
dist:
	tools/release dist
release:
	JOBS=$(JOBS) tools/release

# Remakes the pictures in docs/screenshots from the programs on the example log; the tool runs
# on the tests' headless console, so it is built in the test tree.
screenshots: test-configure
	cmake --build $(TEST_BUILD) -j $(JOBS) --target screenshots kvlog-report
	$(TEST_BUILD)/bin/screenshots . docs/screenshots
	KVDIR=examples/kv $(TEST_BUILD)/bin/kvlog-report dates | tools/activity-plot >docs/screenshots/kvlog-activity.svg

# Every tracked C++ file against .clang-format, changing none (make format-check).
.PHONY: format-check
format-check:
	@tools/install-deps format
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD)
