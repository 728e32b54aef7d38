# The installed game, its desktop integration and its Debian package.
#
#   cmake --install build --prefix P    P/bin/pawclinic, P/share/pawclinic/..., the icon set,
#                                       the .desktop entry, the AppStream metainfo and
#                                       the manual page (share/man/man6/pawclinic.6.gz)
#   cd build && cpack -G DEB            pawclinic_<version>_<arch>.deb
#
# The installed program finds its assets at <its folder>/../share/pawclinic
# (the path between the two install folders is compiled in), so the tree
# can be moved as a whole.
#
# What is installed comes in three install components:
#   (unnamed)  everything both have: assets, icons, desktop files, manual page
#   tree       the relocatable tree's own: bin/pawclinic and the font itself
#   debian     the package's own (not installed by a plain cmake --install):
#              the program in games/ (Section games), the font as a link to
#              fonts-sil-andika's, the copyright file and the changelog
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
find_program(OGGENC oggenc)

set(pawclinic_share "${CMAKE_INSTALL_DATADIR}/pawclinic")
file(RELATIVE_PATH pawclinic_installed_assets "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_DATADIR}/pawclinic")
target_compile_definitions(app_lib PRIVATE PAWCLINIC_INSTALLED_ASSETS="${pawclinic_installed_assets}"
  PAWCLINIC_APP_ID="${PAWCLINIC_APP_ID}")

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

# The language tables, checked on every build: a broken one stops it with a
# line naming the file and the key.
add_custom_target(languages ALL
  COMMAND ${CMAKE_COMMAND} -DLANG_DIR=${CMAKE_SOURCE_DIR}/assets/lang -P ${CMAKE_SOURCE_DIR}/cmake/lang_check.cmake
  COMMENT "Checking the language tables"
  VERBATIM)
add_dependencies(pawclinic languages)

# The spoken lines of every language, into <build>/assets/sounds/voice/<code>/;
# every build, speaking only the lines whose text changed. Without espeak-ng
# or oggenc the build stops with a message saying what to install.
add_custom_target(voices ALL
  COMMAND ${CMAKE_COMMAND}
    -DLANG_DIR=${CMAKE_SOURCE_DIR}/assets/lang
    -DSOUNDS_JSON=${CMAKE_SOURCE_DIR}/assets/sounds/sounds.json
    -DESPEAK=${ESPEAK_NG}
    -DOGGENC=${OGGENC}
    -DOUT=${CMAKE_BINARY_DIR}/assets/sounds/voice
    -DSTAMPS=${CMAKE_BINARY_DIR}/voice-stamps
    -P ${CMAKE_SOURCE_DIR}/cmake/voice.cmake
  COMMENT "Speaking the voice lines"
  VERBATIM)
add_dependencies(voices languages)
add_dependencies(pawclinic voices)

# The manual page, from the text of --help (cmake/usage.cmake), and the
# package's changelog, compressed as Debian has them.
set(pawclinic_man "${CMAKE_BINARY_DIR}/packaging/pawclinic.6")
set(pawclinic_changelog "${CMAKE_BINARY_DIR}/packaging/changelog.gz")
add_custom_command(OUTPUT "${pawclinic_man}" "${pawclinic_man}.gz"
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/manpage.mjs ${pawclinic_usage_file}
          ${CMAKE_SOURCE_DIR}/packaging/pawclinic.6.in ${PROJECT_VERSION} ${pawclinic_man}
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/gzip.mjs ${pawclinic_man} ${pawclinic_man}.gz
  DEPENDS ${pawclinic_usage_file} ${CMAKE_SOURCE_DIR}/packaging/pawclinic.6.in
          ${CMAKE_SOURCE_DIR}/scripts/manpage.mjs ${CMAKE_SOURCE_DIR}/scripts/gzip.mjs
  COMMENT "Writing the manual page"
  VERBATIM)
add_custom_command(OUTPUT "${pawclinic_changelog}"
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/gzip.mjs ${CMAKE_SOURCE_DIR}/packaging/changelog
          ${pawclinic_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_SOURCE_DIR}/scripts/gzip.mjs
  VERBATIM)
add_custom_target(manual ALL DEPENDS "${pawclinic_man}.gz" "${pawclinic_changelog}")

# The metainfo's releases: one per entry of the changelog, newest first,
# with the day of its trailer line.
file(READ "${CMAKE_SOURCE_DIR}/packaging/changelog" pawclinic_changelog_text)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/packaging/changelog")
string(REPLACE ";" "," pawclinic_changelog_text "${pawclinic_changelog_text}")  # not a list
string(REGEX MATCHALL "pawclinic \\(([^)]+)\\)[^\n]*\n[^\n]*\n(  [^\n]*\n|\n)* -- [^\n]*"
       pawclinic_entries "${pawclinic_changelog_text}")
set(PAWCLINIC_RELEASES "")
set(pawclinic_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(entry ${pawclinic_entries})
  if(NOT entry MATCHES "^pawclinic \\(([^)]+)\\).* -- [^\n]*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
    message(FATAL_ERROR "packaging/changelog: cannot read the entry:\n${entry}")
  endif()
  set(version "${CMAKE_MATCH_1}")
  set(day "${CMAKE_MATCH_2}")
  set(year "${CMAKE_MATCH_4}")
  list(FIND pawclinic_months "${CMAKE_MATCH_3}" month)
  math(EXPR month "${month} + 1")
  if(month LESS 10)
    set(month "0${month}")
  endif()
  if(day LESS 10)
    set(day "0${day}")
  endif()
  string(APPEND PAWCLINIC_RELEASES "    <release version=\"${version}\" date=\"${year}-${month}-${day}\"/>\n")
endforeach()
if(NOT PAWCLINIC_RELEASES MATCHES "version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "packaging/changelog has no entry for version ${PROJECT_VERSION}")
endif()
string(STRIP "${PAWCLINIC_RELEASES}" PAWCLINIC_RELEASES)

# Where the software centre links to and takes the screenshots from.
set(PAWCLINIC_HOMEPAGE "https://pawclinic.example" CACHE STRING "The project's web site")
set(PAWCLINIC_SCREENSHOTS_URL "${PAWCLINIC_HOMEPAGE}/screenshots" CACHE STRING
    "Where the screenshots of docs/screenshots/ are published")
set(PAWCLINIC_DEVELOPER_ID "com.pawclinic" CACHE STRING "The developer's id in the metainfo")

set(pawclinic_desktop "${CMAKE_BINARY_DIR}/packaging/${PAWCLINIC_APP_ID}.desktop")
set(pawclinic_metainfo "${CMAKE_BINARY_DIR}/packaging/${PAWCLINIC_APP_ID}.metainfo.xml")
configure_file(packaging/pawclinic.desktop.in "${pawclinic_desktop}" @ONLY)
configure_file(packaging/pawclinic.metainfo.xml.in "${pawclinic_metainfo}" @ONLY)

install(TARGETS pawclinic RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tree)
# Debian puts games in /usr/games; from there ../share/pawclinic is the
# same folder as from /usr/bin.
install(TARGETS pawclinic RUNTIME DESTINATION games COMPONENT debian EXCLUDE_FROM_ALL)
install(DIRECTORY assets/templates assets/config assets/lang DESTINATION ${pawclinic_share})
install(FILES assets/sounds/sounds.json DESTINATION ${pawclinic_share}/sounds)
# pictures/, fonts/OFL.txt, sounds/freedesktop/, sounds/voice/ and icon.png
get_filename_component(pawclinic_font_name "${PAWCLINIC_ANDIKA_FONT}" NAME)
install(DIRECTORY ${CMAKE_BINARY_DIR}/assets/ DESTINATION ${pawclinic_share}
        PATTERN "${pawclinic_font_name}" EXCLUDE)
install(FILES ${CMAKE_BINARY_DIR}/assets/fonts/${pawclinic_font_name} DESTINATION ${pawclinic_share}/fonts
        COMPONENT tree)
# The package's font is a relative link to the system's (one copy of it on
# the machine, kept up to date by its own package).
file(RELATIVE_PATH pawclinic_font_link "/usr/${pawclinic_share}/fonts" "${PAWCLINIC_ANDIKA_FONT}")
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/packaging/font-link")
file(CREATE_LINK "${pawclinic_font_link}" "${CMAKE_BINARY_DIR}/packaging/font-link/${pawclinic_font_name}"
     SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/packaging/font-link/${pawclinic_font_name}
        DESTINATION ${pawclinic_share}/fonts COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES packaging/copyright ${pawclinic_changelog} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pawclinic
        COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${pawclinic_man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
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
# One package of the shared files and the package's own (not the tree's).
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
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
# The font is fonts-sil-andika's (linked, not copied).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-mixer-2.0-0 (>= 2.6.0), libsdl2-image-2.0-0 (>= 2.6.0), libsdl2-ttf-2.0-0 (>= 2.20.0), libcurl4 (>= 7.85.0), libssl3, fonts-sil-andika")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PAWCLINIC_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_OUTPUT_FILE_PREFIX packages)
include(CPack)
