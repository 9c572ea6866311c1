# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# Fails unless the Windows program EXE imports system DLLs only: it is handed out as one file,
# so the C++ runtime, the threads library and Qt must all be linked in.
#   cmake -DOBJDUMP=<mingw objdump> -DEXE=<program> -P WindowsImports.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
set(system advapi32 comdlg32 dwmapi gdi32 imm32 kernel32 msvcrt netapi32 ole32 oleaut32
    setupapi shell32 shlwapi user32 userenv uxtheme version winmm ws2_32 wtsapi32 authz
    d3d9 dxgi d3d11 dwrite mpr shcore bcrypt crypt32 rpcrt4 ntdll)
set(imports)
foreach(line ${lines})
    string(REGEX REPLACE "DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" name)
    string(REGEX REPLACE "\\.dll$" "" name "${name}")
    if(NOT name IN_LIST system AND NOT name MATCHES "^api-ms-win-")
        message(FATAL_ERROR "${EXE} imports ${dll}, which Windows does not have")
    endif()
    list(APPEND imports ${dll})
endforeach()
list(JOIN imports " " imports)
message(STATUS "TEVRAN.exe imports: ${imports}")
