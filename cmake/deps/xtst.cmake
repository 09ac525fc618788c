# Xlib with the XTEST extension: key synthesis (and the tests' key recorder).
pkg_check_modules(TRUNEL_XTST REQUIRED IMPORTED_TARGET x11 xtst)
target_link_libraries(trunel_core_libraries INTERFACE PkgConfig::TRUNEL_XTST)
