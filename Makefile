# Front doors of the suite.  `make example` builds the programs and runs the
# main job on the example data; `make test` builds and runs every test, in a
# normal build and in an AddressSanitizer + UndefinedBehaviorSanitizer build.
# Both first run scripts/needs.sh, which installs what the machine lacks.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
RELEASE := build/release
ASAN := build/asan
PREFIX ?= /usr/local

# CC, CXX, CFLAGS, CXXFLAGS and LDFLAGS, when given, reach CMake.
CMAKE_VARS :=
ifneq ($(filter environment% command% file override,$(origin CC)),)
CMAKE_VARS += "-DCMAKE_C_COMPILER=$(CC)"
endif
ifneq ($(filter environment% command% file override,$(origin CXX)),)
CMAKE_VARS += "-DCMAKE_CXX_COMPILER=$(CXX)"
endif
ifdef CFLAGS
CMAKE_VARS += "-DCMAKE_C_FLAGS=$(CFLAGS)"
endif
ifdef CXXFLAGS
CMAKE_VARS += "-DCMAKE_CXX_FLAGS=$(CXXFLAGS)"
endif
ifdef LDFLAGS
CMAKE_VARS += "-DCMAKE_EXE_LINKER_FLAGS=$(LDFLAGS)"
endif
# WERROR=1 makes every warning an error, in the release, sanitizer and fuzz
# builds alike; it is passed either way, so that a build folder configured
# with it once does not keep it.
WERROR ?= 0
WERROR_CMAKE := $(if $(filter 1 ON on yes,$(WERROR)),ON,OFF)
CMAKE_VARS += -DWERROR=$(WERROR_CMAKE)

.PHONY: all needs-build needs-test configure release programs asan example test test-release \
	test-asan install bench fuzz clean

all: release

needs-build:
	sh scripts/needs.sh build

needs-test:
	sh scripts/needs.sh test

configure: needs-build
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release $(CMAKE_VARS)

release: configure
	cmake --build $(RELEASE) -j $(JOBS)

# The programs alone: no tests, no fuzzers.
programs: configure
	cmake --build $(RELEASE) -j $(JOBS) --target programs

asan: needs-build
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON $(CMAKE_VARS)
	cmake --build $(ASAN) -j $(JOBS)

example: programs
	sh examples/run.sh $(RELEASE) out

# The files-beyond-2-GiB tests (label slow) run in the normal build only, one
# at a time after the rest: each needs a few GiB of memory and a minute; the
# sanitizer build skips them.  It also skips the workflow on SLURM (label
# cluster), which takes minutes and runs only programs the normal build tests.
test-release: needs-test release
	cd $(RELEASE) && ctest --output-on-failure -j $(JOBS) -LE slow
	cd $(RELEASE) && SUITE_SLOW_TESTS=1 ctest --output-on-failure -L slow

test-asan: needs-test asan
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS) -LE cluster

test: test-release test-asan

# Programs to $(DESTDIR)$(PREFIX)/bin, manual pages to $(DESTDIR)$(PREFIX)/share/man/man1.
install: programs
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE) --prefix "$(PREFIX)"

bench:
	sh bench/run.sh

fuzz:
	WERROR=$(WERROR_CMAKE) sh fuzz/run.sh $(SECONDS_PER_TARGET)

clean:
	rm -rf build out
