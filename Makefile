# The two commands of a fresh machine:
#   make run   installs what building needs, builds the program and starts it
#              in run/ZENTRAVI, whose sibling run/PR holds the library (the
#              default path "..\PR")
#   make test  installs what building and testing need, builds with the
#              sanitizers and runs every test
# scripts/install-deps lists the Debian packages of each and installs the
# missing ones; on a machine that has them it costs nothing.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build run test test-clang fuzz install uninstall clean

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

test:
	scripts/install-deps test
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON -DZV_WERROR=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

# The same tests built by clang++ with its AddressSanitizer and
# UndefinedBehaviorSanitizer, which see faults g++'s do not (an index before
# the start of a string, for one). Some of clang's checks go on after a
# report unless told to halt. CI runs it after make test.
test-clang:
	scripts/install-deps test
	cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	  -DZV_SANITIZE=ON -DZV_WERROR=ON
	cmake --build build-clang -j $(JOBS)
	cd build-clang && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# Fuzz targets (fuzz/), built by clang++ with libFuzzer and the sanitizers;
# each runs FUZZ_SECONDS (default 60) from its seed corpus. Not part of
# make test.
FUZZ_SECONDS ?= 60
fuzz:
	scripts/install-deps test
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
	  -DZV_FUZZ=ON -DZV_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 fuzz/run build-fuzz $(FUZZ_SECONDS) $(FUZZ_TARGETS)

install: build
	cmake --install build $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf build build-test build-clang build-fuzz run
