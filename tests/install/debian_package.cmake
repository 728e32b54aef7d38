# Builds the Debian package into a fresh folder and checks what it holds:
# the stripped program under /usr/bin, the assets, the desktop files, and
# library dependencies filled in by dpkg-shlibdeps, and those of the
# libraries the program opens while running.
#   cmake -DBUILD_DIR=... -DWORK=... -DCPACK=... -DAPP_ID=... -P debian_package.cmake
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
             "libsdl2-mixer-2.0-0" "libbox2d" "liblz4-1" "libcurl4" "libssl3" "Section: games")
  string(FIND "${fields}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package's control fields lack \"${want}\":\n${fields}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb -c "${debs}" OUTPUT_VARIABLE listing RESULT_VARIABLE code)
foreach(want "./usr/bin/pawclinic" "./usr/share/pawclinic/templates/MainView.json"
             "./usr/share/pawclinic/fonts/Andika-Regular.ttf"
             "./usr/share/pawclinic/sounds/freedesktop/COPYING.txt"
             "./usr/share/applications/${APP_ID}.desktop"
             "./usr/share/metainfo/${APP_ID}.metainfo.xml"
             "./usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg")
  string(FIND "${listing}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks ${want}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb -x "${debs}" "${WORK}/root")
execute_process(COMMAND file "${WORK}/root/usr/bin/pawclinic" OUTPUT_VARIABLE kind RESULT_VARIABLE code)
if(code EQUAL 0 AND NOT kind MATCHES ", stripped")
  message(FATAL_ERROR "the packaged program is not stripped: ${kind}")
endif()
message(STATUS "${debs}:\n${fields}")
