# The canvas commands over a real scene and running instance, under the
# harness's own X server.
trunel_gui_test_program()
