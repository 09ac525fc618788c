#Panels in real editor windows under the harness's own X server.
trunel_gui_test_program()
