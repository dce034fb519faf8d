# SPDX-License-Identifier: GPL-3.0-or-later
# The command-line tests run the built kymata-cli.
add_dependencies(${name} kymata-cli)
target_compile_definitions(${name} PRIVATE KYMATA_CLI_PATH="$<TARGET_FILE:kymata-cli>")
