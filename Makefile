# The two commands of a fresh machine:
#   make run   builds the program and starts it in run/ZENTRAVI, whose sibling
#              run/PR holds the library (the default path "..\PR")
#   make test  builds with the sanitizers and runs every test
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run test install clean

all: build

build:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_TESTS=OFF
	cmake --build build -j $(JOBS)

run: build
	mkdir -p run/ZENTRAVI run/PR
	cp help/*.TXT run/ZENTRAVI/
	cd run/ZENTRAVI && ../../build/zentravi

test:
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON -DZV_WERROR=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

install: build
	cmake --install build $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf build build-test run
