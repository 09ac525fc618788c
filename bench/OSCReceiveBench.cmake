# The OSC receive benchmark runs the OSC layer's server against a plain
# liblo receive loop.
pkg_check_modules(TRUNEL_BENCH_LIBLO REQUIRED IMPORTED_TARGET liblo)
target_link_libraries(trunel_bench PRIVATE trunel_osc PkgConfig::TRUNEL_BENCH_LIBLO)
