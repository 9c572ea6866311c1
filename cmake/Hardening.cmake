# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# The hardening Debian builds its packages with (dpkg-buildflags gives the reference): PIE,
# the stack protector, read-only relocations bound at start-up, the format warnings, and
# fortified libc calls. Every build type gets them, except _FORTIFY_SOURCE, which needs the
# optimiser and so comes with Release (the benchmarks) and RelWithDebInfo (`make`, the tests,
# the package) only. The fuzz build goes without: its sanitizers check more, and fortified
# calls would hide accesses from them.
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
# The relocations are made read-only once the loader has bound every symbol, at start-up.
add_link_options(LINKER:-z,relro,-z,now)
