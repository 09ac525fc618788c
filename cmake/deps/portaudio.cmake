# PortAudio: the audio device list (and, in the device modules, the streams).
pkg_check_modules(TRUNEL_PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
target_link_libraries(trunel_core_libraries INTERFACE PkgConfig::TRUNEL_PORTAUDIO)
