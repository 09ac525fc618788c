# Grouped compiles: a target's C++ sources compiled a few at a time, each
# group as one source that includes them, so that the headers they share are
# read and their templates made once a group instead of once a file.
#
# CMake's own unity sources include the files by absolute path, which the
# compiler cache then hashes: a clone in another folder would compile every
# group again. These group sources include them by a path relative to
# themselves, so that a clone with its build folder at the same place in its
# tree reuses what another compiled.
#
#   trunel_group_sources(target SIZE n)
#
# The groups are written once every target is complete (trunel_write_groups(),
# at the end of the top folder), so sources and properties added later count.
# A source stays on its own when it is not C++, is generated, or has
# SKIP_UNITY_BUILD_INCLUSION, SKIP_PRECOMPILE_HEADERS (it must come first in
# its compile), or options, definitions or include folders of its own.
# Names at file level should differ between the files of a target: a group
# whose files clash is compiled in parts (tools/group-compile, with a
# note naming the clash), which takes longer than either way alone.

option(TRUNEL_GROUPED_COMPILES "Compile the sources of the libraries and test programs in groups" ON)

function(trunel_group_sources target)
  cmake_parse_arguments(PARSE_ARGV 1 group "" "SIZE" "")
  if(NOT TRUNEL_GROUPED_COMPILES)
    return()
  endif()
  if(NOT group_SIZE)
    message(FATAL_ERROR "trunel_group_sources(${target}) needs SIZE")
  endif()
  set_property(TARGET ${target} PROPERTY TRUNEL_GROUP_SIZE ${group_SIZE})
  # A group that does not compile as one is compiled in parts.
  get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
  if(NOT launcher)
    set(launcher)
  endif()
  set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER ${CMAKE_SOURCE_DIR}/tools/group-compile ${launcher})
  set_property(GLOBAL APPEND PROPERTY TRUNEL_GROUPED_TARGETS ${target})
endfunction()

# Whether source (an absolute path) of target may share a compile.
function(_trunel_groupable out target source)
  set(${out} FALSE PARENT_SCOPE)
  if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
    return()
  endif()
  foreach(property GENERATED HEADER_FILE_ONLY SKIP_UNITY_BUILD_INCLUSION SKIP_PRECOMPILE_HEADERS COMPILE_OPTIONS
                   COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
    get_source_file_property(value ${source} TARGET_DIRECTORY ${target} ${property})
    if(value AND NOT value STREQUAL "NOTFOUND")
      return()
    endif()
  endforeach()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

function(trunel_write_groups)
  get_property(targets GLOBAL PROPERTY TRUNEL_GROUPED_TARGETS)
  foreach(target ${targets})
    get_target_property(size ${target} TRUNEL_GROUP_SIZE)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(group_dir ${binary_dir}/grouped/${target})
    set(kept)
    set(grouped)
    foreach(source ${sources})
      if(source MATCHES "\\$<")
        list(APPEND kept ${source})
        continue()
      endif()
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
      _trunel_groupable(groupable ${target} ${path})
      if(groupable)
        list(APPEND grouped ${path})
      else()
        list(APPEND kept ${source})
      endif()
    endforeach()
    list(LENGTH grouped count)
    # One file alone gains nothing from a group.
    if(count LESS 2)
      continue()
    endif()
    set(index 0)
    set(group_sources)
    set(content "")
    set(in_group 0)
    foreach(path ${grouped})
      file(RELATIVE_PATH relative ${group_dir} ${path})
      string(APPEND content "#include \"${relative}\"\n")
      math(EXPR in_group "${in_group} + 1")
      if(in_group EQUAL size)
        file(CONFIGURE OUTPUT ${group_dir}/group_${index}.cpp CONTENT "${content}" @ONLY)
        list(APPEND group_sources ${group_dir}/group_${index}.cpp)
        math(EXPR index "${index} + 1")
        set(content "")
        set(in_group 0)
      endif()
    endforeach()
    if(in_group GREATER 0)
      file(CONFIGURE OUTPUT ${group_dir}/group_${index}.cpp CONTENT "${content}" @ONLY)
      list(APPEND group_sources ${group_dir}/group_${index}.cpp)
      math(EXPR index "${index} + 1")
    endif()
    # Groups left from a configure with more files.
    file(GLOB stale ${group_dir}/group_*.cpp)
    list(REMOVE_ITEM stale ${group_sources})
    if(stale)
      file(REMOVE ${stale})
    endif()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${group_sources})
  endforeach()
endfunction()
