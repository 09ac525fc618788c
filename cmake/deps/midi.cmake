# The MIDI backends: the ALSA sequencer and JACK MIDI.
pkg_check_modules(TRUNEL_ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(TRUNEL_JACK_MIDI REQUIRED IMPORTED_TARGET jack)
target_link_libraries(trunel_core_libraries INTERFACE PkgConfig::TRUNEL_ALSA PkgConfig::TRUNEL_JACK_MIDI)
