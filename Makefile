# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# The two commands of the README: `make run` and `make test`.
BUILD   ?= build
DIR     ?= $(CURDIR)
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all setup configure build run test bench bench-large bench-build fuzz package clean

all: build

setup:
	@sh scripts/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ ! -x "$(abspath $(BUILD))/app/tevran" ]; then \
		echo "Program derlenemedi: $(BUILD)/app/tevran yok." >&2; exit 1; fi
	@if [ ! -d "$(DIR)" ]; then echo "Klasör bulunamadı: $(DIR)" >&2; exit 1; fi
	@cd "$(DIR)" && exec "$(abspath $(BUILD))/app/tevran"

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench-build: setup
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTEVRAN_BUILD_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build build-bench -j $(JOBS)

bench: bench-build
	@cmake --build build-bench --target bench-run

bench-large: bench-build
	@cmake --build build-bench --target bench-large-run

fuzz:
	@sh scripts/setup.sh --fuzz
	@CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEVRAN_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz-run

package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) build-bench build-fuzz
