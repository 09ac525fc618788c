# The step sequencer's note grid, panel and play list under the harness's own X server.
trunel_gui_test_program()
