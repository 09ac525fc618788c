# The validating XML parser that reads every document.
pkg_check_modules(XERCESC REQUIRED IMPORTED_TARGET xerces-c)
target_link_libraries(trunel_core_libraries INTERFACE PkgConfig::XERCESC)
