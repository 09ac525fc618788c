# The file players' panels under the harness's own X server.
trunel_gui_test_program()
