# Builds the Debian package into a fresh folder and checks what it holds:
# the stripped program under /usr/games, the assets, the desktop files, the
# manual page, the copyright file and the changelog, the font as a link to
# fonts-sil-andika's, library dependencies filled in by dpkg-shlibdeps and
# those of the libraries the program opens while running; then lintian
# must find nothing to warn about.
#   cmake -DBUILD_DIR=... -DWORK=... -DCPACK=... -DAPP_ID=... -DLINTIAN=... -P debian_package.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# The package goes to packages/ under the folder cpack runs in.
execute_process(COMMAND "${CPACK}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${WORK}"
                WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "cpack -G DEB failed (${code}):\n${err}\n${out}")
endif()
file(GLOB debs "${WORK}/packages/*.deb")
list(LENGTH debs n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one package in ${WORK}/packages, found: ${debs}")
endif()

execute_process(COMMAND dpkg-deb -f "${debs}" Package Depends Section
                OUTPUT_VARIABLE fields RESULT_VARIABLE code)
foreach(want "Package: pawclinic" "libsdl2-2.0-0" "libsdl2-image-2.0-0" "libsdl2-ttf-2.0-0"
             "libsdl2-mixer-2.0-0" "libbox2d" "liblz4-1" "libcurl4" "libssl3" "fonts-sil-andika"
             "Section: games")
  string(FIND "${fields}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package's control fields lack \"${want}\":\n${fields}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb -c "${debs}" OUTPUT_VARIABLE listing RESULT_VARIABLE code)
foreach(want "./usr/games/pawclinic" "./usr/share/pawclinic/templates/MainView.json"
             "./usr/share/pawclinic/fonts/Andika-Regular.ttf -> ../../fonts/truetype/andika/Andika-Regular.ttf"
             "./usr/share/pawclinic/fonts/OFL.txt"
             "./usr/share/doc/pawclinic/copyright" "./usr/share/doc/pawclinic/changelog.gz"
             "./usr/share/man/man6/pawclinic.6.gz"
             "./usr/share/pawclinic/sounds/freedesktop/COPYING.txt"
             "./usr/share/applications/${APP_ID}.desktop"
             "./usr/share/metainfo/${APP_ID}.metainfo.xml"
             "./usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg")
  string(FIND "${listing}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks ${want}")
  endif()
endforeach()

# The link is the package's only font: the tree's cut copy would be a second
# one, carried for nothing.
string(REGEX MATCHALL "/usr/share/pawclinic/fonts/[^ \n]*\\.(ttf|otf)" fonts "${listing}")
list(LENGTH fonts font_count)
if(NOT font_count EQUAL 1)
  message(FATAL_ERROR "the package should hold one font, the link; it holds: ${fonts}")
endif()

string(FIND "${listing}" "./usr/bin/" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "a game's package has nothing in /usr/bin:\n${listing}")
endif()

execute_process(COMMAND dpkg-deb -x "${debs}" "${WORK}/root")
execute_process(COMMAND file "${WORK}/root/usr/games/pawclinic" OUTPUT_VARIABLE kind RESULT_VARIABLE code)
if(code EQUAL 0 AND NOT kind MATCHES ", stripped")
  message(FATAL_ERROR "the packaged program is not stripped: ${kind}")
endif()

if(NOT LINTIAN OR NOT EXISTS "${LINTIAN}")
  message(FATAL_ERROR "lintian is missing: install the Debian package lintian (scripts/setup.sh does)")
endif()
execute_process(COMMAND "${LINTIAN}" --fail-on error,warning --no-tag-display-limit "${debs}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR out MATCHES "(^|\n)[EW]: ")
  message(FATAL_ERROR "lintian finds faults in the package (${code}):\n${out}${err}")
endif()
message(STATUS "${debs}:\n${fields}")
