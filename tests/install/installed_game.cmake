# Installs the game into a fresh prefix, moves the whole tree elsewhere and
# plays a scenario with the moved program from an unrelated folder: the
# program must find everything it needs in the tree beside it.
#   cmake -DBUILD_DIR=... -DWORK=... -DSCRIPT=... -DAPP_ID=... -DBINDIR=... -DDATADIR=...
#         -P installed_game.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/elsewhere")

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK}/prefix"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${code}):\n${err}\n${out}")
endif()
file(RENAME "${WORK}/prefix" "${WORK}/moved")
set(root "${WORK}/moved")
set(share "${root}/${DATADIR}")

set(missing)
foreach(f
    "${BINDIR}/pawclinic"
    "${DATADIR}/pawclinic/templates/MainView.json"
    "${DATADIR}/pawclinic/config/scenes.json"
    "${DATADIR}/pawclinic/sounds/sounds.json"
    "${DATADIR}/pawclinic/sounds/freedesktop/camera-shutter.oga"
    "${DATADIR}/pawclinic/sounds/freedesktop/complete.oga"
    "${DATADIR}/pawclinic/sounds/freedesktop/dialog-warning.oga"
    "${DATADIR}/pawclinic/sounds/freedesktop/trash-empty.oga"
    "${DATADIR}/pawclinic/sounds/freedesktop/COPYING.txt"
    "${DATADIR}/pawclinic/fonts/PawClinicText-Regular.ttf"
    "${DATADIR}/pawclinic/fonts/OFL.txt"
    "${DATADIR}/pawclinic/pictures/COPYING.txt"
    "${DATADIR}/pawclinic/icon.png"
    "${DATADIR}/applications/${APP_ID}.desktop"
    "${DATADIR}/metainfo/${APP_ID}.metainfo.xml"
    "${DATADIR}/man/man6/pawclinic.6.gz"
    "${DATADIR}/icons/hicolor/scalable/apps/${APP_ID}.svg"
    "${DATADIR}/icons/hicolor/48x48/apps/${APP_ID}.png"
    "${DATADIR}/icons/hicolor/256x256/apps/${APP_ID}.png")
  if(NOT EXISTS "${root}/${f}")
    list(APPEND missing "${f}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not installed: ${missing}")
endif()
file(GLOB pictures "${share}/pawclinic/pictures/*.svg")
list(LENGTH pictures picture_count)
if(picture_count LESS 20)
  message(FATAL_ERROR "only ${picture_count} pictures installed")
endif()

# The tree is the relocatable one: the font itself, not a link to the
# system's; and `man` finds the page from the program's folder on the PATH.
if(IS_SYMLINK "${share}/pawclinic/fonts/PawClinicText-Regular.ttf")
  message(FATAL_ERROR "the installed tree's font is a link, not the font")
endif()
# A plain install strips the program: the debugging information is no
# player's and would weigh most of the download.
execute_process(COMMAND file "${root}/${BINDIR}/pawclinic" OUTPUT_VARIABLE kind RESULT_VARIABLE code)
if(code EQUAL 0 AND NOT kind MATCHES ", stripped")
  message(FATAL_ERROR "cmake --install left the program unstripped: ${kind}")
endif()
find_program(MAN man)
if(MAN)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=MANPATH "PATH=${root}/${BINDIR}:/usr/bin:/bin"
                          "${MAN}" -w pawclinic
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE code)
  if(NOT found STREQUAL "${share}/man/man6/pawclinic.6.gz")
    message(FATAL_ERROR "man -w pawclinic with the tree's bin/ on the PATH gives '${found}' (${code})")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C.UTF-8 MANWIDTH=80
                          "${MAN}" --warnings -l "${found}"
                  OUTPUT_VARIABLE page ERROR_VARIABLE said RESULT_VARIABLE code)
  if(NOT code EQUAL 0 OR said OR NOT page MATCHES "OPTIONS.*--max-seconds.*EXIT STATUS")
    message(FATAL_ERROR "man cannot show the page cleanly (${code}): ${said}\n${page}")
  endif()
endif()

# Headless, everything in one data folder.
execute_process(
  COMMAND "${root}/${BINDIR}/pawclinic" --headless --data-dir "${WORK}/data" --script "${SCRIPT}"
  WORKING_DIRECTORY "${WORK}/elsewhere"
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the installed game ended with ${code}\n--- stderr:\n${err}\n--- stdout:\n${out}")
endif()
file(READ "${WORK}/data/pawclinic.log" log)
string(FIND "${log}" "assets ${share}/pawclinic, pictures ${share}/pawclinic/pictures, font and theme sounds ${share}/pawclinic" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the installed game did not use the moved tree:\n${log}")
endif()
if(log MATCHES "\\] (warning|error): [^\n]*")
  message(FATAL_ERROR "the installed game complained: ${CMAKE_MATCH_0}\n--- log:\n${log}")
endif()

# Without --data-dir: the save in the data folder, the log in the state folder.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "HOME=${WORK}/home" "XDG_DATA_HOME=${WORK}/xdg-data"
          "XDG_STATE_HOME=${WORK}/xdg-state"
          "${root}/${BINDIR}/pawclinic" --headless --max-seconds 1
  WORKING_DIRECTORY "${WORK}/elsewhere"
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the installed game ended with ${code}\n--- stderr:\n${err}")
endif()
foreach(f "xdg-data/pawclinic/preferences.json" "xdg-state/pawclinic/pawclinic.log")
  if(NOT EXISTS "${WORK}/${f}")
    message(FATAL_ERROR "${f} was not written")
  endif()
endforeach()
if(EXISTS "${WORK}/xdg-data/pawclinic/pawclinic.log")
  message(FATAL_ERROR "the log went into the data folder")
endif()
file(GLOB strays "${WORK}/elsewhere/*")
if(strays)
  message(FATAL_ERROR "files written into the working folder: ${strays}")
endif()
message(STATUS "the moved install plays from ${WORK}/elsewhere")
