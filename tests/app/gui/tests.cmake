# Message boxes, frame geometry and the main window under the harness's own
# X server; the main window's tests share the document fixture.
trunel_gui_test_program()
target_sources(${TRUNEL_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/DocumentFixture.cpp)
