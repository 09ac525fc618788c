# The linked-device benchmark drives the fake link library (tests/rewire_mixer).
target_compile_definitions(trunel_bench PRIVATE TRUNEL_FAKE_LINK_FOLDER="$<TARGET_FILE_DIR:trunel_fake_link_good>")
add_dependencies(trunel_bench trunel_fake_link_good)
