# The OSC tests link the OSC layer, use liblo to write fixture packets and
# run the Python raw-UDP sender beside them. They bind ports of 127.0.0.1
# (free ones, chosen by the system).
target_link_libraries(${TRUNEL_TEST_TARGET} PRIVATE trunel_osc)
pkg_check_modules(TRUNEL_OSC_TEST_LIBLO REQUIRED IMPORTED_TARGET liblo)
target_link_libraries(${TRUNEL_TEST_TARGET} PRIVATE PkgConfig::TRUNEL_OSC_TEST_LIBLO)
target_compile_definitions(${TRUNEL_TEST_TARGET} PRIVATE
  TRUNEL_OSC_RAW_SENDER="${CMAKE_CURRENT_SOURCE_DIR}/osc/send_raw.py")
