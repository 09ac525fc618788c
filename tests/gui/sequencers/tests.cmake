# The step sequencer's and the particle arpeggiator's editors under the harness's own X server.
trunel_gui_test_program()
