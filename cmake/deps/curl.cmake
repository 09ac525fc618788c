# HTTP downloads (version notice, group catalog).
pkg_check_modules(TRUNEL_CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(trunel_core_libraries INTERFACE PkgConfig::TRUNEL_CURL)
