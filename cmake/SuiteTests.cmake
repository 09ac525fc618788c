# CTest runs each test program one suite per process: a sanitized process
# costs a start and an exit, and a suite's tests share a fixture anyway.
# The suites are listed from the program when ctest starts, again only after
# the program was rebuilt.
#
#   trunel_add_suite_tests(target [PROPERTIES prop value ...] [SERIAL_SUITES regex]
#                          [SUITES_PER_PROCESS n] [SIDE_BY_SIDE n [EACH TEST] [ALONE regex]])
#
# SERIAL_SUITES: suites matching the regular expression run alone (RUN_SERIAL).
# SUITES_PER_PROCESS: n suites share one process (0: all of the program's),
# for programs whose every process starts something costly (a program, a
# server) once for all its tests; TIMEOUT then counts for each suite.
# SIDE_BY_SIDE: all the program's suites in n processes that run at once
# (tools/run-side-by-side), for a program whose tests mostly wait; with EACH
# TEST, every test in a process of its own (for tests that start a program of
# their own each); with ALONE, the suites matching the regular expression
# run last, each with no other process beside it (for tests that time the
# program's answers).

set(TRUNEL_SUITE_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/SuiteTestsList.cmake)

function(trunel_add_suite_tests target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SERIAL_SUITES;SUITES_PER_PROCESS;SIDE_BY_SIDE;EACH;FIRST;ALONE" "PROPERTIES")
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(suite_exe [==[$<TARGET_FILE:${target}>]==])
if(EXISTS \"\${suite_exe}\")
  if(NOT EXISTS [==[${tests_file}]==] OR NOT [==[${tests_file}]==] IS_NEWER_THAN \"\${suite_exe}\"
     OR NOT [==[${tests_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\"
     OR NOT [==[${tests_file}]==] IS_NEWER_THAN [==[${TRUNEL_SUITE_TESTS_SCRIPT}]==])
    set(SUITE_EXE \"\${suite_exe}\")
    set(SUITE_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==])
    set(SUITE_PROPERTIES [==[${arg_PROPERTIES}]==])
    set(SUITE_SERIAL [==[${arg_SERIAL_SUITES}]==])
    set(SUITE_GROUP [==[${arg_SUITES_PER_PROCESS}]==])
    set(SUITE_SIDE_BY_SIDE [==[${arg_SIDE_BY_SIDE}]==])
    set(SUITE_SIDE_BY_SIDE_EACH [==[${arg_EACH}]==])
    set(SUITE_SIDE_BY_SIDE_FIRST [==[${arg_FIRST}]==])
    set(SUITE_SIDE_BY_SIDE_ALONE [==[${arg_ALONE}]==])
    set(SUITE_SIDE_BY_SIDE_RUNNER [==[${CMAKE_SOURCE_DIR}/tools/run-side-by-side]==])
    set(SUITE_OUT [==[${tests_file}]==])
    include([==[${TRUNEL_SUITE_TESTS_SCRIPT}]==])
  endif()
  include([==[${tests_file}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
