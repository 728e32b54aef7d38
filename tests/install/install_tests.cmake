# The installed game and its desktop files.
add_test(NAME install.moved_tree_plays
  COMMAND ${CMAKE_COMMAND}
    -DBUILD_DIR=${CMAKE_BINARY_DIR}
    -DWORK=${CMAKE_CURRENT_BINARY_DIR}/install-test
    -DSCRIPT=${CMAKE_SOURCE_DIR}/assets/scenarios/launch-first-run.txt
    -DAPP_ID=${PAWCLINIC_APP_ID}
    -DBINDIR=${CMAKE_INSTALL_BINDIR}
    -DDATADIR=${CMAKE_INSTALL_DATADIR}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/install/installed_game.cmake)
set_tests_properties(install.moved_tree_plays PROPERTIES
  TIMEOUT 300
  ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
add_test(NAME install.desktop_entry_is_valid
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=${DESKTOP_FILE_VALIDATE} -DPACKAGE=desktop-file-utils
    -DFILE=${pawclinic_desktop} -P ${CMAKE_CURRENT_SOURCE_DIR}/install/validate.cmake)
add_test(NAME install.metainfo_is_valid
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=${APPSTREAMCLI} -DPACKAGE=appstream -DARGS=validate,--no-net
    -DFILE=${pawclinic_metainfo} -P ${CMAKE_CURRENT_SOURCE_DIR}/install/validate.cmake)

find_program(LINTIAN lintian)
add_test(NAME install.debian_package
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/package-test
    -DCPACK=${CMAKE_CPACK_COMMAND} -DAPP_ID=${PAWCLINIC_APP_ID} -DLINTIAN=${LINTIAN}
    -P ${CMAKE_CURRENT_SOURCE_DIR}/install/debian_package.cmake)
set_tests_properties(install.debian_package PROPERTIES TIMEOUT 300)

# What the program prints must reach its file: a full disk is an error.
add_test(NAME app.output_write_error
  COMMAND sh -c "for a in --version --help; do \"$0\" $a >/dev/full; echo \"exit $?\"; done"
          $<TARGET_FILE:pawclinic>)
set_tests_properties(app.output_write_error PROPERTIES
  PASS_REGULAR_EXPRESSION "cannot write the output: No space left on device\nexit 1\n[^\n]*cannot write the output: No space left on device\nexit 1")

# A machine without espeak-ng stops the build with a message naming the
# package.
add_test(NAME build.voices_need_espeak
  COMMAND ${CMAKE_COMMAND} -DLANG_DIR=${CMAKE_SOURCE_DIR}/assets/lang
    -DSOUNDS_JSON=${CMAKE_SOURCE_DIR}/assets/sounds/sounds.json -DESPEAK=ESPEAK_NG-NOTFOUND -DOGGENC=${OGGENC}
    -DOUT=${CMAKE_CURRENT_BINARY_DIR}/voice-test/out -DSTAMPS=${CMAKE_CURRENT_BINARY_DIR}/voice-test/stamps
    -P ${CMAKE_SOURCE_DIR}/cmake/voice.cmake)
set_tests_properties(build.voices_need_espeak PROPERTIES
  PASS_REGULAR_EXPRESSION "espeak-ng is missing, so the spoken lines cannot be made")
# ... and without oggenc, naming vorbis-tools.
add_test(NAME build.voices_need_oggenc
  COMMAND ${CMAKE_COMMAND} -DLANG_DIR=${CMAKE_SOURCE_DIR}/assets/lang
    -DSOUNDS_JSON=${CMAKE_SOURCE_DIR}/assets/sounds/sounds.json -DESPEAK=${ESPEAK_NG} -DOGGENC=OGGENC-NOTFOUND
    -DOUT=${CMAKE_CURRENT_BINARY_DIR}/voice-test/out -DSTAMPS=${CMAKE_CURRENT_BINARY_DIR}/voice-test/stamps
    -P ${CMAKE_SOURCE_DIR}/cmake/voice.cmake)
set_tests_properties(build.voices_need_oggenc PROPERTIES
  PASS_REGULAR_EXPRESSION "oggenc is missing, so the spoken lines cannot be encoded: install the[ \n]+Debian package vorbis-tools")

# The build refuses a broken language table, naming the file and the key;
# the shipped tables pass. Each fixture folder of tests/lang/ holds a small
# en.json and one table broken in one way.
add_test(NAME build.language_tables_pass
  COMMAND ${CMAKE_COMMAND} -DLANG_DIR=${CMAKE_SOURCE_DIR}/assets/lang -P ${CMAKE_SOURCE_DIR}/cmake/lang_check.cmake)
foreach(broken IN ITEMS
    "missing-key|xx.json: texts.gate.title is missing (en.json has it)"
    "unknown-key|xx.json: texts.gate.colour is not a key of en.json"
    "placeholder|xx.json: texts.gate.wait has the placeholder {minutes}, which en.json's entry does not"
    "numbers|xx.json: numbers must be a list of exactly 100 number words, zero to ninety-nine (it has 99)"
    "missing-line|xx.json: lines.card-cat is missing (en.json has it)")
  string(REPLACE "|" ";" parts "${broken}")
  list(GET parts 0 fixture)
  list(GET parts 1 says)
  add_test(NAME build.language_table_refused.${fixture}
    COMMAND ${CMAKE_COMMAND} -DLANG_DIR=${CMAKE_SOURCE_DIR}/tests/lang/${fixture} "-DSAYS=${says}"
      -DCHECK=${CMAKE_SOURCE_DIR}/cmake/lang_check.cmake -P ${CMAKE_CURRENT_SOURCE_DIR}/install/refused_table.cmake)
endforeach()

# Installing and packaging may bring the build's asset tree up to date while
# they run; no other test may read it meanwhile.
set_tests_properties(install.moved_tree_plays install.debian_package PROPERTIES RUN_SERIAL TRUE)

# A good table beside the fixtures' English passes the build's check.
add_test(NAME build.language_tables_pass.fixture
  COMMAND ${CMAKE_COMMAND} -DLANG_DIR=${CMAKE_SOURCE_DIR}/tests/lang/good -P ${CMAKE_SOURCE_DIR}/cmake/lang_check.cmake)
