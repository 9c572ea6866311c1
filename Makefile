# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# The two commands of the README: `make run` and `make test`; `make windows` builds the Windows
# program, its installer and its zip in build-windows.
BUILD   ?= build
WINDOWS_BUILD ?= build-windows
DIR     ?= $(CURDIR)
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all setup configure build run test bench bench-large bench-build fuzz package clean \
	windows windows-setup windows-qt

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

# Both builds side by side (Qt for Windows, built once, takes longest), then the Linux tests
# and the Windows build's under Wine; both run whatever the other's outcome.
test:
	@$(MAKE) --no-print-directory -j2 build windows
	@status=0; \
	(cd $(BUILD) && ctest --output-on-failure -j $(JOBS)) || status=1; \
	(cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS)) || status=1; \
	exit $$status

# After the Linux packages, so that `make -j test` never runs two apt-get at once.
windows-setup: setup
	@sh scripts/setup.sh --windows

# Qt for Windows, built once per machine and kept in ~/.cache/tevran.
windows-qt: windows-setup
	@bash scripts/windows/build-qt.sh

windows: windows-qt
	@qt=$$(bash scripts/windows/build-qt.sh --prefix) && \
		"$$qt/bin/qt-cmake" -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
		-DQT_CHAINLOAD_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw64-toolchain.cmake >/dev/null
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS)

bench-build: setup
	@sh scripts/setup.sh --bench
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
	rm -rf $(BUILD) build-bench build-fuzz $(WINDOWS_BUILD)

# The Debian source package and its binary packages (with -dbgsym), as a distribution builds
# them: dpkg-buildpackage in a clone of the committed tree in $(BUILD)/deb/, since it builds
# inside the tree it is given; then lintian on all of them. DEB_BUILD_OPTIONS=nocheck leaves
# the tests out.
.PHONY: deb debian-control
deb: setup
	@rm -rf $(BUILD)/deb && mkdir -p $(BUILD)/deb
	@git clone -q . $(BUILD)/deb/tevran
	@cd $(BUILD)/deb/tevran && DEB_BUILD_OPTIONS="parallel=$(JOBS) $(DEB_BUILD_OPTIONS)" \
		dpkg-buildpackage -us -uc
	@lintian --fail-on error,warning $(BUILD)/deb/tevran_*.changes
	@ls $(BUILD)/deb/*.deb $(BUILD)/deb/*.dsc

# Writes debian/control's Build-Depends, Maintainer and Homepage anew from
# scripts/packages/linux.txt and TEVRAN_DOMAIN.
debian-control:
	@sh scripts/debian-control.sh --fix
