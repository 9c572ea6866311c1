# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: The TEVRAN developers

# libFuzzer build of the reader's round trip (make fuzz): the store is built with coverage
# and the sanitizers, the target runs for 60 s over a working copy of the committed seeds.
if(TEVRAN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TEVRAN_FUZZ needs clang++ (CXX=clang++)")
    endif()
    set(TEVRAN_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
    target_compile_options(tevran_store PRIVATE ${TEVRAN_FUZZ_FLAGS} -fsanitize=fuzzer-no-link)
    target_link_options(tevran_store INTERFACE ${TEVRAN_FUZZ_FLAGS})

    set(TEVRAN_FUZZ_SOURCE ${PROJECT_SOURCE_DIR}/tests/store)
    add_executable(fuzz_roundtrip_fuzzer ${TEVRAN_FUZZ_SOURCE}/fuzz_roundtrip.cpp)
    target_link_libraries(fuzz_roundtrip_fuzzer PRIVATE tevran_store)
    # The round trip checks the capitals against the tests' own reference table.
    target_include_directories(fuzz_roundtrip_fuzzer PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
    target_compile_options(fuzz_roundtrip_fuzzer PRIVATE ${TEVRAN_FUZZ_FLAGS} -fsanitize=fuzzer)
    target_link_options(fuzz_roundtrip_fuzzer PRIVATE -fsanitize=fuzzer)
    tevran_target_defaults(fuzz_roundtrip_fuzzer)

    set(TEVRAN_FUZZ_WORK ${CMAKE_BINARY_DIR}/fuzz-work)
    add_custom_target(fuzz-run
        COMMAND ${CMAKE_COMMAND} -E make_directory ${TEVRAN_FUZZ_WORK}/corpus ${TEVRAN_FUZZ_WORK}/artifacts
        COMMAND $<TARGET_FILE:fuzz_roundtrip_fuzzer>
            -max_total_time=60 -print_final_stats=1 -max_len=16384
            -artifact_prefix=${TEVRAN_FUZZ_WORK}/artifacts/
            ${TEVRAN_FUZZ_WORK}/corpus ${TEVRAN_FUZZ_SOURCE}/fuzz-corpus
        DEPENDS fuzz_roundtrip_fuzzer
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        USES_TERMINAL
        COMMENT "Fuzzing the reader and the rewrite for 60 s")
endif()
