# A JACK server of their own: run alone, like the audio tests.
set(TRUNEL_TEST_PROPERTIES RUN_SERIAL TRUE)
# Modules are made under an empty settings store of the program's own.
target_sources(${TRUNEL_TEST_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/environment/EmptySettingsEnvironment.cpp)
