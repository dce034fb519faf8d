# The model tests replay the fuzzer's corpus through its own entry point and
# run the built command line.
target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/kym_reader_fuzz.cpp)
target_compile_definitions(${name} PRIVATE KYMATA_CLI_PATH="$<TARGET_FILE:kymata-cli>")
add_dependencies(${name} kymata-cli)
