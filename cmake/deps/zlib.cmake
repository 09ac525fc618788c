# Compression of byte blocks kept inside documents.
find_package(ZLIB REQUIRED)
target_link_libraries(trunel_core_libraries INTERFACE ZLIB::ZLIB)
