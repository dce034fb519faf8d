# SPDX-License-Identifier: GPL-3.0-or-later
# The plugin's tests: a host on lilv that finds the built bundle through
# LV2_PATH, the command line for the reference renders, and the LV2 project's
# own tools (lv2_validate, lv2info, lv2ls) on the bundle.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KYMATA_LILV REQUIRED IMPORTED_TARGET lilv-0)
pkg_check_modules(KYMATA_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_link_libraries(${name} PRIVATE PkgConfig::KYMATA_LILV PkgConfig::KYMATA_SNDFILE)
add_dependencies(${name} kymata_lv2 kymata-cli)
get_filename_component(KYMATA_LV2_DIR "${KYMATA_LV2_BUNDLE_DIR}" DIRECTORY)
target_compile_definitions(${name} PRIVATE
    KYMATA_CLI_PATH="$<TARGET_FILE:kymata-cli>"
    KYMATA_LV2_DIR="${KYMATA_LV2_DIR}"
    KYMATA_LV2_BUNDLE="${KYMATA_LV2_BUNDLE_DIR}")

find_program(KYMATA_LV2_VALIDATE lv2_validate REQUIRED)
add_test(NAME plugin_lv2_validate
         COMMAND ${KYMATA_LV2_VALIDATE} "${KYMATA_LV2_BUNDLE_DIR}/manifest.ttl"
                 "${KYMATA_LV2_BUNDLE_DIR}/kymata.ttl" "${KYMATA_LV2_BUNDLE_DIR}/presets.ttl")
set_tests_properties(plugin_lv2_validate PROPERTIES TIMEOUT 60)
# The preset list the tests hold the bundle to.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src/plugin/presets.cpp)
# Ardour cannot load a plugin built with AddressSanitizer: its test says so.
if(KYMATA_SANITIZE)
    target_compile_definitions(${name} PRIVATE KYMATA_PLUGIN_SANITIZED=1)
endif()
