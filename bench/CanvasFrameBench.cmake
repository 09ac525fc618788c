# The frame benchmark draws into an off-screen EGL surface of Mesa's
# surfaceless platform, so it needs no display.
if(TARGET trunel_gui)
  pkg_check_modules(TRUNEL_BENCH_EGL REQUIRED IMPORTED_TARGET egl)
  target_link_libraries(trunel_bench PRIVATE PkgConfig::TRUNEL_BENCH_EGL)
  target_compile_definitions(trunel_bench PRIVATE TRUNEL_BENCH_EGL=1)
endif()
