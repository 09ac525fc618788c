# Message boxes, frame geometry and the main window under the harness's own
# X server; the main window's tests share the document fixture.
trunel_gui_test_program()
target_sources(${TRUNEL_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/DocumentFixture.cpp)
# Freed memory is filled, so that a read of it by the toolkit, which is not
# instrumented, fails the test instead of finding the old bytes (a tree item
# read from the palette's freed entry).
set(TRUNEL_TEST_PROPERTIES ENVIRONMENT "ASAN_OPTIONS=max_free_fill_size=4096:free_fill_byte=190")
