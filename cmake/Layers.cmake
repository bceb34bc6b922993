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
  set_property(TARGET ${name} PROPERTY TAZUNEKO_LAYER_FOLDERS ${layer_FOLDERS})
endfunction()

# tazuneko_layer_probe(LAYER FOLDER): proves that the include root of LAYER
# keeps FOLDER out of its reach. A source that includes a header of the
# layer's own first folder, compiled with the layer's usage requirements, is
# part of the build, so the root demonstrably works; a source that includes
# a header of FOLDER is a target outside the build, whose compile must fail
# on that header alone. Its name and the header are appended to the global
# property TAZUNEKO_LAYER_PROBES as TARGET=HEADER, for the test that builds
# each and reads the compiler's complaint (cmake/CheckLayerProbes.cmake).
function(tazuneko_layer_probe layer folder)
  get_property(own_folders TARGET ${layer} PROPERTY TAZUNEKO_LAYER_FOLDERS)
  list(GET own_folders 0 own_folder)
  set(headers)
  foreach(probed ${own_folder} ${folder})
    file(GLOB found RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${probed}/*.h)
    list(SORT found)
    if(NOT found)
      message(FATAL_ERROR "tazuneko_layer_probe: ${probed} holds no header to include")
    endif()
    list(GET found 0 header)
    list(APPEND headers ${header})
  endforeach()
  list(GET headers 0 own_header)
  list(GET headers 1 forbidden_header)
  set(folder_of_probes ${CMAKE_BINARY_DIR}/layer_probes)
  file(CONFIGURE OUTPUT ${folder_of_probes}/${layer}_own.cpp CONTENT "#include \"${own_header}\"\n")
  file(CONFIGURE OUTPUT ${folder_of_probes}/${layer}_forbidden.cpp CONTENT "#include \"${forbidden_header}\"\n")
  add_library(${layer}_probe_own OBJECT ${folder_of_probes}/${layer}_own.cpp)
  target_link_libraries(${layer}_probe_own PRIVATE ${layer})
  add_library(${layer}_probe_forbidden OBJECT EXCLUDE_FROM_ALL ${folder_of_probes}/${layer}_forbidden.cpp)
  target_link_libraries(${layer}_probe_forbidden PRIVATE ${layer})
  set_property(GLOBAL APPEND PROPERTY TAZUNEKO_LAYER_PROBES "${layer}_probe_forbidden=${forbidden_header}")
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
