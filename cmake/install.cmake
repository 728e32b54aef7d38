# The installed game, its desktop integration and its Debian package.
#
#   cmake --install build --prefix P    P/bin/pawclinic, P/share/pawclinic/..., the icon set,
#                                       the .desktop entry and the AppStream metainfo
#   cd build && cpack -G DEB            pawclinic_<version>_<arch>.deb
#
# The installed program finds its assets at <its folder>/../share/pawclinic
# (the path between the two install folders is compiled in), so the tree
# can be moved as a whole.
include(GNUInstallDirs)

set(PAWCLINIC_APP_ID "com.pawclinic.PawClinic" CACHE STRING
    "Desktop and AppStream id (names the .desktop entry, the metainfo and the icons)")
set(PAWCLINIC_ICON_SIZES 16 24 32 48 64 128 256 512)
set(PAWCLINIC_ANDIKA_FONT "/usr/share/fonts/truetype/andika/Andika-Regular.ttf" CACHE FILEPATH
    "The text font shipped with the game (fonts-sil-andika)")
set(PAWCLINIC_ANDIKA_COPYRIGHT "/usr/share/doc/fonts-sil-andika/copyright" CACHE FILEPATH
    "The font's licence (fonts-sil-andika)")
set(PAWCLINIC_THEME_SOUNDS "/usr/share/sounds/freedesktop/stereo" CACHE PATH
    "Where the freedesktop theme sounds are copied from (sound-theme-freedesktop)")
set(PAWCLINIC_THEME_COPYRIGHT "/usr/share/doc/sound-theme-freedesktop/copyright" CACHE FILEPATH
    "The theme sounds' licences (sound-theme-freedesktop)")
find_program(RSVG_CONVERT rsvg-convert)
find_program(ESPEAK_NG espeak-ng)

set(pawclinic_share "${CMAKE_INSTALL_DATADIR}/pawclinic")
file(RELATIVE_PATH pawclinic_installed_assets "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_DATADIR}/pawclinic")
target_compile_definitions(app_lib PRIVATE PAWCLINIC_INSTALLED_ASSETS="${pawclinic_installed_assets}")

# The font, the theme sounds, the licences and the icons, into the build's
# asset tree beside the pictures; every build (unchanged files stay).
set(pawclinic_icons "${CMAKE_BINARY_DIR}/packaging/icons")
string(REPLACE ";" "," pawclinic_icon_sizes "${PAWCLINIC_ICON_SIZES}")
add_custom_target(bundled ALL
  COMMAND ${CMAKE_COMMAND}
    -DSOUNDS_JSON=${CMAKE_SOURCE_DIR}/assets/sounds/sounds.json
    -DTHEME_DIR=${PAWCLINIC_THEME_SOUNDS}
    -DTHEME_COPYRIGHT=${PAWCLINIC_THEME_COPYRIGHT}
    -DFONT_FILE=${PAWCLINIC_ANDIKA_FONT}
    -DFONT_COPYRIGHT=${PAWCLINIC_ANDIKA_COPYRIGHT}
    -DSOUND_NOTICE=${CMAKE_SOURCE_DIR}/packaging/sounds-notice.txt
    -DEMOJI_NOTICE=${CMAKE_SOURCE_DIR}/packaging/emoji-notice.txt
    -DICON_SVG=${CMAKE_SOURCE_DIR}/packaging/icon.svg
    -DRSVG_CONVERT=${RSVG_CONVERT}
    -DICON_SIZES=${pawclinic_icon_sizes}
    -DAPP_ID=${PAWCLINIC_APP_ID}
    -DOUT=${CMAKE_BINARY_DIR}/assets
    -DICONS=${pawclinic_icons}
    -P ${CMAKE_SOURCE_DIR}/cmake/bundle.cmake
  COMMENT "Copying the font and theme sounds, drawing the icons"
  VERBATIM)
add_dependencies(pawclinic bundled)

# The spoken lines, into <build>/assets/sounds/voice/; every build, speaking
# only the lines whose text changed. Without espeak-ng the build stops with
# a message saying what to install.
add_custom_target(voices ALL
  COMMAND ${CMAKE_COMMAND}
    -DLINES_JSON=${CMAKE_SOURCE_DIR}/assets/voice/lines.json
    -DSOUNDS_JSON=${CMAKE_SOURCE_DIR}/assets/sounds/sounds.json
    -DESPEAK=${ESPEAK_NG}
    -DOUT=${CMAKE_BINARY_DIR}/assets/sounds/voice
    -DSTAMPS=${CMAKE_BINARY_DIR}/voice-stamps
    -P ${CMAKE_SOURCE_DIR}/cmake/voice.cmake
  COMMENT "Speaking the voice lines"
  VERBATIM)
add_dependencies(pawclinic voices)

set(pawclinic_desktop "${CMAKE_BINARY_DIR}/packaging/${PAWCLINIC_APP_ID}.desktop")
set(pawclinic_metainfo "${CMAKE_BINARY_DIR}/packaging/${PAWCLINIC_APP_ID}.metainfo.xml")
configure_file(packaging/pawclinic.desktop.in "${pawclinic_desktop}" @ONLY)
configure_file(packaging/pawclinic.metainfo.xml.in "${pawclinic_metainfo}" @ONLY)

install(TARGETS pawclinic RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY assets/templates assets/config DESTINATION ${pawclinic_share})
install(FILES assets/sounds/sounds.json DESTINATION ${pawclinic_share}/sounds)
# pictures/, fonts/, sounds/freedesktop/, sounds/voice/ and icon.png
install(DIRECTORY ${CMAKE_BINARY_DIR}/assets/ DESTINATION ${pawclinic_share})
install(FILES packaging/icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${PAWCLINIC_APP_ID}.svg)
foreach(size ${PAWCLINIC_ICON_SIZES})
  install(FILES ${pawclinic_icons}/${size}/${PAWCLINIC_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${pawclinic_desktop} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${pawclinic_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The Debian package: stripped, its library dependencies found by
# dpkg-shlibdeps, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pawclinic)
set(CPACK_PACKAGE_VENDOR "Paw Clinic Studio")
set(CPACK_PACKAGE_CONTACT "Paw Clinic Studio <studio@pawclinic.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "animal hospital game for young children")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Children of 3 to 7 run a small animal hospital: patients come to the\n"
    "reception one after another, and the child treats each with medical tools\n"
    "dragged onto the animal. No reading is needed.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opened by name rather than linked, so dpkg-shlibdeps does not see them:
# SDL_mixer (Mix_PlayChannel and Mix_LoadWAV as functions), SDL_image
# (IMG_LoadSizedSVG_RW), SDL_ttf (TTF_SetFontSize), and analytics' libcurl
# (CURLOPT_PROTOCOLS_STR) and libcrypto.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-mixer-2.0-0 (>= 2.6.0), libsdl2-image-2.0-0 (>= 2.6.0), libsdl2-ttf-2.0-0 (>= 2.20.0), libcurl4 (>= 7.85.0), libssl3")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_OUTPUT_FILE_PREFIX packages)
include(CPack)
