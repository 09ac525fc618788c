# liblo writes the OSC client's bundles on its sending thread.
pkg_check_modules(TRUNEL_LIBLO REQUIRED IMPORTED_TARGET liblo)
target_link_libraries(trunel_osc PUBLIC PkgConfig::TRUNEL_LIBLO)
