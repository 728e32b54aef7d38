# Registers one CTest test per scenario script: the runtime's own under
# tests/scenarios/ and the game's under assets/scenarios/. Each runs
#   pawclinic --headless --data-dir <fresh folder> --script FILE [args]
# in the script's folder and expects exit code 0. Leading comment lines
# may change that:
#   # expect-exit: 1          the exit code expected
#   # args: --seed 3          extra options (paths relative to the script's folder)
#   # expect-stderr: TEXT     text that must appear in the error output
#   # env: NAME=VALUE         an environment variable for the run (the
#                             locale: LANG=de_DE.UTF-8); none of the
#                             machine's locale variables reach a run
file(GLOB PAWCLINIC_SCENARIOS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tests/scenarios/*.txt
  ${CMAKE_SOURCE_DIR}/assets/scenarios/*.txt)
foreach(script ${PAWCLINIC_SCENARIOS})
  get_filename_component(name ${script} NAME_WE)
  get_filename_component(folder ${script} DIRECTORY)
  if(folder MATCHES "/assets/scenarios$")
    set(test_name "scenario.game.${name}")
  else()
    set(test_name "scenario.${name}")
  endif()
  add_test(NAME ${test_name}
    COMMAND ${CMAKE_COMMAND}
      -DPAWCLINIC=$<TARGET_FILE:pawclinic>
      -DSCRIPT=${script}
      -DDATA_DIR=${CMAKE_CURRENT_BINARY_DIR}/scenario-data/${test_name}
      -P ${CMAKE_SOURCE_DIR}/tests/scenarios/run_scenario.cmake)
  set_tests_properties(${test_name} PROPERTIES
    TIMEOUT 300
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endforeach()
