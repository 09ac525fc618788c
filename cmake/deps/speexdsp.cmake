# The resampler of the DSP adapter.
pkg_check_modules(SPEEXDSP REQUIRED IMPORTED_TARGET speexdsp)
target_link_libraries(trunel_core_libraries INTERFACE PkgConfig::SPEEXDSP)
