# The two commands of a fresh machine:
#   make run   installs what building needs, builds the program and starts it
#              in run/ZENTRAVI, whose sibling run/PR holds the library (the
#              default path "..\PR")
#   make test  installs what building and testing need, builds with the
#              sanitizers and runs every test
#   make bench installs what the benchmarks need, builds them optimised in
#              build-bench and runs each (not part of make test)
# scripts/install-deps lists the Debian packages of each and installs the
# missing ones; on a machine that has them it costs nothing.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test test-gcc test-clang build-release format format-check bench fuzz install uninstall clean

all: build

build:
	scripts/install-deps build
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_TESTS=OFF
	cmake --build build -j $(JOBS)

# The program's normal exit status is 1 (after the confirmed exit question).
run: build
	mkdir -p run/ZENTRAVI run/PR
	cp help/*.TXT run/ZENTRAVI/
	cd run/ZENTRAVI && { ../../build/zentravi; status=$$?; [ $$status -le 1 ]; }

# The layout check, every test with g++ and the sanitizers, once more with
# clang++ and its sanitizers, and a Release build with warnings as errors.
test: format-check test-gcc test-clang build-release

# The sources in the layout of .clang-format: `make format` rewrites them,
# `make format-check` names every file that is off and fails.
FORMAT_FILES = git ls-files -- '*.cpp' '*.h'
format:
	scripts/install-deps test
	$(FORMAT_FILES) | xargs clang-format -i

format-check:
	scripts/install-deps test
	@off=$$($(FORMAT_FILES) | while read -r f; do \
	  clang-format --dry-run -Werror "$$f" >/dev/null 2>&1 || echo "$$f"; done); \
	if [ -n "$$off" ]; then \
	  echo "not in the layout of .clang-format (make format mends them):"; \
	  echo "$$off"; exit 1; fi

test-gcc:
	scripts/install-deps test
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON -DZV_WERROR=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

# clang's sanitizers see faults g++'s do not (an index before the start of
# a string, for one); some of its checks go on after a report unless told
# to halt.
test-clang:
	scripts/install-deps test
	CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON -DZV_WERROR=ON
	cmake --build build-clang -j $(JOBS)
	cd build-clang && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

build-release:
	scripts/install-deps test
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DZV_WERROR=ON
	cmake --build build-release -j $(JOBS)

bench:
	scripts/install-deps bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZV_TESTS=OFF -DZV_BENCH=ON
	cmake --build build-bench -j $(JOBS) --target run_benchmarks

# Fuzz targets (fuzz/), built by clang++ with libFuzzer and the sanitizers;
# each runs FUZZ_SECONDS (default 60) from its seed corpus; FUZZ_TARGETS
# picks some. Not part of make test.
FUZZ_SECONDS ?= 60
fuzz:
	scripts/install-deps test
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DZV_FUZZ=ON -DZV_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 fuzz/run build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# scripts/install-tree notes the folders the install makes.
install: build
	scripts/install-tree $(PREFIX)

# Removes what the last install put in place (CMake lists it in
# build/install_manifest.txt), then the folders it made, deepest first, as
# far as they are empty.
uninstall:
	@test -f build/install_manifest.txt || { echo "nothing installed from this build"; exit 1; }
	xargs -d '\n' rm -f < build/install_manifest.txt
	if [ -f build/install_folders.txt ]; then \
	  sort -r build/install_folders.txt | xargs -d '\n' -r rmdir --ignore-fail-on-non-empty; fi
	rm -f build/install_manifest.txt build/install_folders.txt

clean:
	rm -rf build build-test build-clang build-release build-bench build-fuzz run
