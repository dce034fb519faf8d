# SPDX-License-Identifier: GPL-3.0-or-later
# The model tests replay the fuzzer's corpus through its own entry point.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/kym_reader_fuzz.cpp)

# The fuzz target's compiler must keep accepting the core.
find_program(KYMATA_CLANGXX NAMES clang++ clang++-14)
if(KYMATA_CLANGXX)
    add_test(NAME FuzzTarget.CoreCompilesWithClang
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/core/model/clang_syntax_check.sh
                     ${KYMATA_CLANGXX} ${PROJECT_SOURCE_DIR})
    set_tests_properties(FuzzTarget.CoreCompilesWithClang PROPERTIES TIMEOUT 300)
endif()
