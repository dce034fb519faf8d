# The DSP tests also run the built command line's dsp-stream and dsp-load.
target_compile_definitions(${name} PRIVATE KYMATA_CLI_PATH="$<TARGET_FILE:kymata-cli>")
add_dependencies(${name} kymata-cli)
