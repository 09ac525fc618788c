# The skin and the canvas objects under the harness's own X server.
trunel_gui_test_program()
