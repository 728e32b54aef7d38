# Copies into the build's asset tree what the game ships from Debian's
# packages, with their licence texts, and draws the icons:
#   <OUT>/fonts/OFL.txt                                     (fonts-sil-andika; the font
#                                                            itself is cut by font.cmake)
#   <OUT>/sounds/freedesktop/<name>.oga, COPYING.txt        (sound-theme-freedesktop;
#                                                            every "theme" clip of sounds.json)
#   <OUT>/pictures/COPYING.txt                              (the emoji licence)
#   <OUT>/icon.png                                          (the window's icon)
#   <ICONS>/<size>/<APP_ID>.png                             (the desktop's icon set)
# Files are rewritten only when they change. Run with cmake -P and the
# variables below set (cmake/install.cmake does).
cmake_minimum_required(VERSION 3.20)
foreach(var SOUNDS_JSON THEME_DIR THEME_COPYRIGHT FONT_NAME FONT_COPYRIGHT SOUND_NOTICE
            EMOJI_NOTICE ICON_SVG RSVG_CONVERT ICON_SIZES APP_ID OUT ICONS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "bundle.cmake: ${var} is not set")
  endif()
endforeach()
string(REPLACE "," ";" ICON_SIZES "${ICON_SIZES}")

function(need file package)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing: install the Debian package ${package} "
                        "(scripts/setup.sh does)")
  endif()
endfunction()

# Writes `text` to `file` unless it already holds exactly that.
function(write_if_changed file text)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${file}" "${text}")
endfunction()

# The font's licence. The game draws with the first font of the folder, so
# none but the cut one (FONT_NAME) may stay there: an older build copied the
# whole font in.
need("${FONT_COPYRIGHT}" fonts-sil-andika)
configure_file("${FONT_COPYRIGHT}" "${OUT}/fonts/OFL.txt" COPYONLY)
file(GLOB fonts "${OUT}/fonts/*.ttf" "${OUT}/fonts/*.otf")
foreach(f IN LISTS fonts)
  get_filename_component(name "${f}" NAME)
  if(NOT name STREQUAL FONT_NAME)
    file(REMOVE "${f}")
  endif()
endforeach()

# The theme sounds the clip list names, each credited in the notice.
file(READ "${SOUNDS_JSON}" clips)
string(JSON count LENGTH "${clips}")
set(themes)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON clip MEMBER "${clips}" ${i})
  string(JSON theme ERROR_VARIABLE no_theme GET "${clips}" "${clip}" theme)
  if(NOT no_theme)
    list(APPEND themes "${theme}")
  endif()
endforeach()
list(REMOVE_DUPLICATES themes)
need("${THEME_COPYRIGHT}" sound-theme-freedesktop)
file(READ "${SOUND_NOTICE}" notice)
set(theme_out "${OUT}/sounds/freedesktop")
foreach(theme IN LISTS themes)
  need("${THEME_DIR}/${theme}.oga" sound-theme-freedesktop)
  string(FIND "${notice}" " ${theme}.oga " credited)
  if(credited EQUAL -1)
    message(FATAL_ERROR "${SOUND_NOTICE}: add the author and licence of ${theme}.oga "
                        "(see ${THEME_COPYRIGHT})")
  endif()
  configure_file("${THEME_DIR}/${theme}.oga" "${theme_out}/${theme}.oga" COPYONLY)
endforeach()
file(GLOB shipped "${theme_out}/*.oga")
foreach(f IN LISTS shipped)
  get_filename_component(stem "${f}" NAME_WE)
  if(NOT stem IN_LIST themes)
    file(REMOVE "${f}")
  endif()
endforeach()
file(READ "${THEME_COPYRIGHT}" debian_copyright)
write_if_changed("${theme_out}/COPYING.txt" "${notice}${debian_copyright}")

configure_file("${EMOJI_NOTICE}" "${OUT}/pictures/COPYING.txt" COPYONLY)

# The icons, drawn again when the drawing is newer.
if(NOT EXISTS "${RSVG_CONVERT}")
  message(FATAL_ERROR "rsvg-convert is missing: install the Debian package librsvg2-bin "
                      "(scripts/setup.sh does)")
endif()
function(draw_icon size png)
  if("${ICON_SVG}" IS_NEWER_THAN "${png}")
    get_filename_component(dir "${png}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    execute_process(COMMAND "${RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}" "${ICON_SVG}"
                    RESULT_VARIABLE code ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
      file(REMOVE "${png}")
      message(FATAL_ERROR "rsvg-convert could not draw ${ICON_SVG} at ${size} px: ${err}")
    endif()
  endif()
endfunction()
draw_icon(256 "${OUT}/icon.png")
foreach(size IN LISTS ICON_SIZES)
  draw_icon(${size} "${ICONS}/${size}/${APP_ID}.png")
endforeach()
