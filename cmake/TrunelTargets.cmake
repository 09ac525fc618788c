# Helpers shared by the build files.

# Collects every .cpp below src/<dir> for each given dir.
function(trunel_collect_sources out_var)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  list(SORT result)
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# Precompiles the headers for target: names below src/ or <standard>, each
# with the standard headers most sources use.
function(trunel_precompile_headers target)
  set(headers)
  foreach(header <algorithm> <cmath> <cstdint> <cstring> <memory> <string> <vector> ${ARGN})
    if(header MATCHES "^<(.*)>$")
      # ">" closes a generator expression: written as $<ANGLE-R>.
      list(APPEND headers "<${CMAKE_MATCH_1}$<ANGLE-R>")
    else()
      # By the include path, not the folder of this clone.
      list(APPEND headers "<${header}$<ANGLE-R>")
    endif()
  endforeach()
  target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${headers}>")
endfunction()

# The static library of a layer from its sources, linking the layers it
# uses (each declared before it) and the core's external libraries.
function(trunel_layer_library target name sources uses pch)
  set(used)
  foreach(layer ${uses})
    if(NOT TARGET trunel_${layer})
      message(FATAL_ERROR "Layer ${name} uses ${layer}, which is not declared before it")
    endif()
    list(APPEND used trunel_${layer})
  endforeach()
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC ${used} trunel_core_libraries)
  if(pch)
    trunel_precompile_headers(${target} ${pch})
  endif()
  trunel_group_sources(${target} SIZE ${TRUNEL_LIBRARY_GROUP_SIZE})
endfunction()

# Declares one layer of the core: the static library trunel_<name> of every
# .cpp below src/<name>, or, with IN <folder> FILES <names>, of those files of
# src/<folder> (a header and its source share a name; the folder's own layer
# leaves them out, declared before or after the part), or, with IN
# <folder>/<sub> alone, of every .cpp below that folder (declared before the
# folder's own layer). The library links the
# layers it USES and, for the external libraries, trunel_core_libraries;
# nothing else. trunel_<name>_links links the library whole against those
# alone, so a call into any other layer fails to link; tools/check-layers reads
# these calls to check the includes. PCH names the headers (below src/, or
# <standard>) most of the layer's sources start with, compiled once for the
# layer; each must be one the layer may include. It pays only in a layer of
# many groups: making it takes about as long as reading its headers in five
# groups.
function(trunel_add_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "IN" "FILES;USES;PCH")
  set(target trunel_${name})
  if(layer_IN AND NOT layer_FILES)
    # A folder below a layer's folder, declared before that layer, which
    # leaves it out.
    trunel_collect_sources(sources ${layer_IN})
    string(REGEX REPLACE "/.*" "" top ${layer_IN})
    set_property(GLOBAL APPEND PROPERTY TRUNEL_LAYER_PARTS_${top} ${sources})
  elseif(layer_IN)
    set(sources)
    foreach(stem ${layer_FILES})
      if(EXISTS ${CMAKE_SOURCE_DIR}/src/${layer_IN}/${stem}.cpp)
        list(APPEND sources ${CMAKE_SOURCE_DIR}/src/${layer_IN}/${stem}.cpp)
      endif()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY TRUNEL_LAYER_PARTS_${layer_IN} ${sources})
    # A part declared after its folder's layer (it uses that layer) leaves it.
    if(TARGET trunel_${layer_IN} AND sources)
      get_target_property(folder_sources trunel_${layer_IN} SOURCES)
      list(REMOVE_ITEM folder_sources ${sources})
      set_property(TARGET trunel_${layer_IN} PROPERTY SOURCES ${folder_sources})
    endif()
  else()
    trunel_collect_sources(sources ${name})
    get_property(parts GLOBAL PROPERTY TRUNEL_LAYER_PARTS_${name})
    if(parts)
      list(REMOVE_ITEM sources ${parts})
    endif()
  endif()
  trunel_layer_library(${target} ${name} "${sources}" "${layer_USES}" "${layer_PCH}")
  add_executable(${target}_links ${CMAKE_SOURCE_DIR}/cmake/LayerLinks.cpp)
  target_link_libraries(${target}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
  set_property(GLOBAL APPEND PROPERTY TRUNEL_LAYERS ${target})
endfunction()

# Declares one layer of the GUI: the static library trunel_<name> of every
# .cpp below src/<name>, linking the layers it USES, of the core or the GUI.
# tools/check-layers reads these calls with the core's. PCH as for a core
# layer. The GUI layers have no link check of their own: the toolkit is too
# large to link each of them whole. A GUI layer whose PCH is that of a GUI
# layer before it uses that layer's precompiled header (its toolkit headers
# take longer to precompile than the layer's sources to read them).
function(trunel_add_gui_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "" "" "USES;PCH")
  set(target trunel_${name})
  trunel_collect_sources(sources ${name})
  string(MD5 pch_key "${layer_PCH}")
  get_property(donor GLOBAL PROPERTY TRUNEL_GUI_PCH_${pch_key})
  if(layer_PCH AND donor)
    trunel_layer_library(${target} ${name} "${sources}" "${layer_USES}" "")
    target_precompile_headers(${target} REUSE_FROM ${donor})
  else()
    trunel_layer_library(${target} ${name} "${sources}" "${layer_USES}" "${layer_PCH}")
    set_property(GLOBAL PROPERTY TRUNEL_GUI_PCH_${pch_key} ${target})
  endif()
endfunction()
