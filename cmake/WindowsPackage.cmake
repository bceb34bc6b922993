# What the Windows build installs and packs: Tazuneko.scr, the help folder,
# the licence and a short read-me, in one folder. `cmake --install` puts them
# under the prefix; the package target makes a ZIP of that folder and, with
# Debian's makensis, a per-user installer of it.
set(package_texts ${CMAKE_CURRENT_BINARY_DIR}/package)
configure_file(${CMAKE_SOURCE_DIR}/resources/windows/README.txt ${generated}/README.txt @ONLY)
add_custom_command(
  OUTPUT ${package_texts}/LICENSE.txt ${package_texts}/README.txt
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/windows_text.py ${CMAKE_SOURCE_DIR}/LICENSE
          ${package_texts}/LICENSE.txt
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/windows_text.py ${generated}/README.txt
          ${package_texts}/README.txt
  DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE ${generated}/README.txt ${CMAKE_SOURCE_DIR}/tools/windows_text.py
  COMMENT "Writing the licence and the read-me for Windows")
add_custom_target(tazuneko_package_texts ALL DEPENDS ${package_texts}/LICENSE.txt ${package_texts}/README.txt)

install(TARGETS tazuneko_scr RUNTIME DESTINATION .)
install(FILES ${package_texts}/LICENSE.txt ${package_texts}/README.txt DESTINATION .)
install(DIRECTORY ${help_folder}/ DESTINATION help)

set(package_name Tazuneko-${PROJECT_VERSION})
set(staging ${CMAKE_BINARY_DIR}/package-staging)
set(package_commands
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${staging}
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${staging}/Tazuneko --config $<CONFIG>
  COMMAND ${CMAKE_COMMAND} -E rm -f ${CMAKE_BINARY_DIR}/${package_name}-win64.zip
  COMMAND ${CMAKE_COMMAND} -E chdir ${staging}
          ${CMAKE_COMMAND} -E tar cf ${CMAKE_BINARY_DIR}/${package_name}-win64.zip --format=zip Tazuneko)
find_program(TAZUNEKO_MAKENSIS makensis)
if(TAZUNEKO_MAKENSIS)
  list(APPEND package_commands
    COMMAND ${TAZUNEKO_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION} -DSOURCE=${staging}/Tazuneko
            -DICON=${generated}/tazuneko.ico "-DCOPYRIGHT=${licence_copyright}"
            -DOUTPUT=${CMAKE_BINARY_DIR}/${package_name}-setup.exe ${CMAKE_SOURCE_DIR}/resources/windows/installer.nsi)
else()
  message(STATUS "makensis not found (Debian package nsis): the package target makes the ZIP only")
endif()
add_custom_target(package ${package_commands}
  COMMENT "Packing ${package_name}-win64.zip and ${package_name}-setup.exe"
  VERBATIM)
add_dependencies(package tazuneko_scr tazuneko_windows_help tazuneko_package_texts)
