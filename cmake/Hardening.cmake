# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# The hardening Debian builds its packages with (dpkg-buildflags gives the reference): PIE,
# the stack protector, read-only relocations bound at start-up, the format warnings, and
# fortified libc calls; and the stack-clash probes that newer Debian releases add, where the
# compiler has them. (Control-flow protection would be lost at the link: Debian 12's C
# start-up files carry no marks for it.) Every build type gets them, except _FORTIFY_SOURCE,
# which needs the optimiser and so comes with Release (the benchmarks) and RelWithDebInfo
# (`make`, the tests, the package) only. The fuzz build goes without: its sanitizers check more, and fortified
# calls would hide accesses from them.

# Not hardening, but for every build alike: no build leaves the folders it ran in inside what
# it makes (the debug information, __FILE__), so that two builds of one tree in two folders
# give the same bytes. The compiler takes the last map that matches, so the build folder,
# often inside the source tree, comes second.
add_compile_options(
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")

if(TEVRAN_FUZZ)
    return()
endif()

# Position-independent executables: -fPIE for the objects and -pie for the link.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(
    -fstack-protector-strong
    -Wdate-time -Wformat -Werror=format-security
    "$<$<CONFIG:Release,RelWithDebInfo>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fstack-clash-protection TEVRAN_HAS_STACK_CLASH_PROTECTION)
# Windows programs probe every large stack frame page by page anyway (__chkstk), and mingw-w64's
# GCC 12 fails with an internal error on the flag in some functions.
if(TEVRAN_HAS_STACK_CLASH_PROTECTION AND NOT WIN32)
    add_compile_options(-fstack-clash-protection)
endif()
# The relocations are made read-only once the loader has bound every symbol, at start-up.
# (Windows programs have no such relocations; their linker marks them for ASLR and DEP.)
if(NOT WIN32)
    add_link_options(LINKER:-z,relro,-z,now)
endif()
