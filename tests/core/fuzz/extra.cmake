# SPDX-License-Identifier: GPL-3.0-or-later
# The fuzz targets' corpora replay through the targets' own entry points, each
# renamed so that both live in this one program.
foreach(target instrument_fuzz midi_render_fuzz)
    set(source ${PROJECT_SOURCE_DIR}/fuzz/${target}.cpp)
    target_sources(${name} PRIVATE ${source})
    set_source_files_properties(${source} TARGET_DIRECTORY ${name} PROPERTIES
                                COMPILE_DEFINITIONS LLVMFuzzerTestOneInput=${target}_one)
endforeach()
