# The VST 3 factory benchmark copies the carriers benchmark's effect bundle
# into a folder of its own.
target_link_libraries(trunel_bench PRIVATE trunel_plugins)
