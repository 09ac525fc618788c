# muParser: the formula compiler behind src/platform/formula.
pkg_check_modules(TRUNEL_MUPARSER REQUIRED IMPORTED_TARGET muparser)
target_link_libraries(trunel_core_libraries INTERFACE PkgConfig::TRUNEL_MUPARSER)
