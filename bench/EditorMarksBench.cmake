# The editor window's change marks hold no toolkit code; the benchmark of
# the setters takes them without the GUI library.
target_sources(trunel_bench PRIVATE ${PROJECT_SOURCE_DIR}/src/gui/framework/ParameterChangeMarks.cpp)
