# FFTW's single-precision real transform, only as the yardstick of the FFT benchmark.
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
target_link_libraries(trunel_bench PRIVATE PkgConfig::FFTW3F)
