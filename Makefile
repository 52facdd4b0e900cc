# Front doors of the suite.  `make example` builds the programs and runs the
# main job on the example data; `make test` builds and runs every test, in a
# normal build and in an AddressSanitizer + UndefinedBehaviorSanitizer build.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
RELEASE := build/release
ASAN := build/asan

.PHONY: all release asan example test test-release test-asan bench fuzz clean

all: release

release:
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE) -j $(JOBS)

asan:
	cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON
	cmake --build $(ASAN) -j $(JOBS)

example: release
	sh examples/run.sh $(RELEASE) out

# The files-beyond-2-GiB tests (label slow) run in the normal build only, one
# at a time after the rest: each needs a few GiB of memory and a minute; the
# sanitizer build skips them.
test-release: release
	cd $(RELEASE) && ctest --output-on-failure -j $(JOBS) -LE slow
	cd $(RELEASE) && SUITE_SLOW_TESTS=1 ctest --output-on-failure -L slow

test-asan: asan
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

test: test-release test-asan

bench:
	sh bench/run.sh

fuzz:
	sh fuzz/run.sh $(SECONDS_PER_TARGET)

clean:
	rm -rf build out
