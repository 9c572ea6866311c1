# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# The Windows build (cross-built with cmake/mingw64-toolchain.cmake against the static Qt that
# scripts/windows/build-qt.sh makes): every program is one file, and every test program runs
# under Wine.
if(NOT WIN32)
    return()
endif()
if(NOT CMAKE_CXX_COMPILER MATCHES "mingw32")
    message(FATAL_ERROR "The Windows build is cross-built with mingw-w64: `make windows`")
endif()
set(TEVRAN_MINGW_TRIPLE x86_64-w64-mingw32)

# The C++ runtime, libgcc and the threads library linked in, as Qt itself is, so that the
# program needs no DLL beside it.
add_link_options(-static)
# The stack protector and the fortified calls (cmake/Hardening.cmake) live in libssp on
# Windows; the compiler driver links it when the link is told of the protector too.
add_link_options(-fstack-protector-strong)

# Test programs run in the build folder's own Wine prefix (tests/windows/wine.sh makes it on
# first use), with a home and XDG folders inside the build folder as well.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${PROJECT_SOURCE_DIR}/tests/windows/wine.sh ${CMAKE_BINARY_DIR}/wine)

# The same sources give the same TEVRAN.exe, installer and zip, wherever and whenever they are
# built: the time they carry is SOURCE_DATE_EPOCH, or the date of the newest debian/changelog
# entry, as the Debian package's. The linker leaves out its own time stamp, and every command
# of the build (rcc writes each resource's file time into the program) runs with that time.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(TEVRAN_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(
        COMMAND dpkg-parsechangelog -l ${PROJECT_SOURCE_DIR}/debian/changelog -S Timestamp
        OUTPUT_VARIABLE TEVRAN_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
endif()
if(NOT TEVRAN_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a time: '${TEVRAN_SOURCE_DATE_EPOCH}'")
endif()
add_link_options(-Wl,--no-insert-timestamp)
set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM
    "${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${TEVRAN_SOURCE_DATE_EPOCH}")
