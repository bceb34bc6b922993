# Every layer of the program is one library. Its include root holds links to
# its own folders only, so "saver/scene.h" is found by a target that links the
# scene layer and by nothing below it: a lower layer that includes a header of
# a higher one fails to build. Sources are every .cpp of the layer's folders.
#
#   tazuneko_layer(NAME FOLDERS folder... [INTERFACE] [EXCLUDE file...] [SOURCES file...])
function(tazuneko_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 layer "INTERFACE" "" "FOLDERS;EXCLUDE;SOURCES")
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  set(sources ${layer_SOURCES})
  foreach(folder ${layer_FOLDERS})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${root}/${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(excluded ${layer_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${excluded})
  endforeach()
  if(layer_INTERFACE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
  else()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${root})
    if(TARGET tazuneko_layer_check)
      add_dependencies(${name} tazuneko_layer_check)
    endif()
  endif()
endfunction()

# The layers that stand below the hosts may not name a window system: the
# check reads their includes before anything is compiled and stops the build
# at the first Qt, xcb, X11, Wayland or Windows header among them.
set(tazuneko_lower_layers platform saver captions config resources)
set(tazuneko_layer_stamp ${CMAKE_BINARY_DIR}/layer_check.stamp)
set(lower_layer_files)
foreach(folder ${tazuneko_lower_layers})
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  list(APPEND lower_layer_files ${found})
endforeach()
add_custom_command(
  OUTPUT ${tazuneko_layer_stamp}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/check_layers.py ${lower_layer_files}
  COMMAND ${CMAKE_COMMAND} -E touch ${tazuneko_layer_stamp}
  DEPENDS ${lower_layer_files} ${CMAKE_SOURCE_DIR}/tools/check_layers.py
  COMMENT "Checking that the lower layers include no window-system header"
  VERBATIM)
add_custom_target(tazuneko_layer_check DEPENDS ${tazuneko_layer_stamp})
