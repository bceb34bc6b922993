# The program's icon, one pipeline for every build: the gallery's beckoning
# cat (emoji-05.png, drawn by the Linux program's --gallery) made into PNGs of
# the given sizes by tools/make_icons.cpp, as ICONS/SIZExSIZE/apps/tazuneko.png.
# The Linux build installs them under share/icons; the Windows build packs
# them into the icon group of Tazuneko.scr.
#
#   tazuneko_icons(STAMP file GALLERY_PROGRAM program MAKE_ICONS_PROGRAM program
#                  ART folder ICONS folder SIZES size... [DEPENDS target-or-file...])
function(tazuneko_icons)
  cmake_parse_arguments(PARSE_ARGV 0 icons "" "STAMP;GALLERY_PROGRAM;MAKE_ICONS_PROGRAM;ART;ICONS" "SIZES;DEPENDS")
  add_custom_command(
    OUTPUT ${icons_STAMP}
    COMMAND ${icons_GALLERY_PROGRAM} --gallery ${icons_ART}
    COMMAND ${icons_MAKE_ICONS_PROGRAM} ${icons_ART}/emoji-05.png ${icons_ICONS} ${icons_SIZES}
    COMMAND ${CMAKE_COMMAND} -E touch ${icons_STAMP}
    DEPENDS ${icons_DEPENDS}
    COMMENT "Drawing the icon from the beckoning cat"
    VERBATIM)
endfunction()
