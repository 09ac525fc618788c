# Keys sent to a real X server, the harness's own.
trunel_gui_test_program()
