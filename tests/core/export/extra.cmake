# SPDX-License-Identifier: GPL-3.0-or-later
# The export tests run the built kymata-cli, and compile the exported programs
# with Faust and the compiler that builds the tree.
add_dependencies(${name} kymata-cli)
target_compile_definitions(${name} PRIVATE KYMATA_CLI_PATH="$<TARGET_FILE:kymata-cli>"
                                           KYMATA_TEST_CXX="${CMAKE_CXX_COMPILER}")
