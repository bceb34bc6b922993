# The installed layout of a Linux screen saver, and its Debian package.

# The icon: the beckoning cat of the gallery on a black rounded square.
add_executable(tazuneko_make_icons ${CMAKE_SOURCE_DIR}/tools/make_icons.cpp)
target_link_libraries(tazuneko_make_icons PRIVATE Qt6::Gui)
set(icon_folder ${CMAKE_BINARY_DIR}/icons/hicolor)
set(icon_stamp ${CMAKE_BINARY_DIR}/icons.stamp)
include(${CMAKE_SOURCE_DIR}/cmake/Icons.cmake)
tazuneko_icons(STAMP ${icon_stamp}
  GALLERY_PROGRAM $<TARGET_FILE:tazuneko> MAKE_ICONS_PROGRAM $<TARGET_FILE:tazuneko_make_icons>
  ART ${CMAKE_BINARY_DIR}/icon-art ICONS ${icon_folder} SIZES 16 32 48 64 128 256
  DEPENDS tazuneko tazuneko_make_icons)

# Debian keeps manual pages compressed.
set(man_page ${CMAKE_BINARY_DIR}/man/tazuneko.6.gz)
add_custom_command(
  OUTPUT ${man_page}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh ${CMAKE_SOURCE_DIR}/resources/man/tazuneko.6 ${man_page}
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/man/tazuneko.6
  COMMENT "Compressing the manual page"
  VERBATIM)

# The package's changelog, compressed as Debian keeps it; it names the
# version the package carries.
set(changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(
  OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" sh ${CMAKE_SOURCE_DIR}/resources/debian/changelog ${changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/debian/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
file(STRINGS ${CMAKE_SOURCE_DIR}/resources/debian/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^tazuneko \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "resources/debian/changelog does not begin with version ${PROJECT_VERSION}")
endif()
add_custom_target(tazuneko_install_files ALL DEPENDS ${icon_stamp} ${man_page} ${changelog})

# XScreenSaver looks for its hacks in libexec/xscreensaver; bin/tazuneko and
# xsecurelock's saver_tazuneko lead there. The program finds share/tazuneko
# from its real place, two folders up.
set(hack_folder libexec/xscreensaver)
install(TARGETS tazuneko RUNTIME DESTINATION ${hack_folder})
# The modules, which the hack finds from its own place (app/modules.h):
# private libraries of the program's architecture.
install(TARGETS tazuneko_dialog tazuneko_offscreen_module tazuneko_idle_module
  LIBRARY DESTINATION ${TAZUNEKO_MODULE_FOLDER})
install(CODE "
  foreach(link bin/tazuneko libexec/xsecurelock/saver_tazuneko)
    set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${link}\")
    get_filename_component(folder \"\${path}\" DIRECTORY)
    file(RELATIVE_PATH target \"\${folder}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${hack_folder}/tazuneko\")
    file(MAKE_DIRECTORY \"\${folder}\")
    file(CREATE_LINK \"\${target}\" \"\${path}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${path}\")
    message(STATUS \"Installing: \${path} -> \${target}\")
  endforeach()")
install(FILES ${CMAKE_SOURCE_DIR}/resources/xscreensaver/tazuneko.xml DESTINATION share/xscreensaver/config)
install(FILES ${man_page} DESTINATION share/man/man6)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/tazuneko.desktop DESTINATION share/applications)
# The idle watcher as a user service of the graphical session, shipped
# disabled: installing the package changes nobody's screen until they turn
# it on with systemctl --user enable --now tazuneko-idle.service.
install(FILES ${CMAKE_SOURCE_DIR}/resources/systemd/tazuneko-idle.service DESTINATION lib/systemd/user)
install(DIRECTORY ${icon_folder}/ DESTINATION share/icons/hicolor)
install(FILES ${CMAKE_SOURCE_DIR}/resources/debian/copyright ${changelog} DESTINATION share/doc/tazuneko)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tazuneko)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Japanese text-art emoji screen saver")
set(CPACK_PACKAGE_DESCRIPTION "225 small glyph tiles race clockwise around the edge of the screen, fly
together into one of 33 Japanese text-art emoji pictures, show the picture's
name and a joke comment, then burst back to the border run. Runs as a hack
of XScreenSaver, as a saver of xsecurelock and natively on Wayland
compositors, with a settings dialog and a help document. On desktops that
run no screen saver of their own (GNOME, KDE Plasma, sway, window managers
on X11) a user service, off until turned on, starts it after idle time and
never while the screen is locked.")
# The licence: MIT, which Debian's copyright file calls Expat.
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CONTACT "Tazuneko developers <devel@tazuneko.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Wayland client library comes with the shared-library dependencies; the
# dialog on Wayland needs Qt's Wayland platform plugin besides.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | xsecurelock | swayidle")
# The help button hands the help document to the desktop's opener; libdecor
# draws the title bar of --window on Wayland only through a plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, libdecor-0-plugin-1-cairo | libdecor-0-plugin-1")
include(CPack)
