# Runs one scenario script headless with a fresh data folder and checks the
# exit code (and the error output) its header asks for.
#   cmake -DPAWCLINIC=... -DSCRIPT=... -DDATA_DIR=... -P run_scenario.cmake
# The game speaks the desktop's language: a run sees no locale of the
# machine it runs on, only the one a header line sets.
#   # env: LANG=de_DE.UTF-8   a variable for the run
file(REMOVE_RECURSE ${DATA_DIR})
unset(ENV{LC_ALL})
unset(ENV{LC_MESSAGES})
set(ENV{LANG} "C.UTF-8")
file(MAKE_DIRECTORY ${DATA_DIR})

set(expect_exit 0)
set(extra_args "")
set(expect_stderr "")
file(STRINGS ${SCRIPT} lines)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[ \t]*#")
    break()
  endif()
  if(line MATCHES "^[ \t]*#[ \t]*expect-exit:[ \t]*([0-9]+)")
    set(expect_exit ${CMAKE_MATCH_1})
  elseif(line MATCHES "^[ \t]*#[ \t]*args:[ \t]*(.*)$")
    separate_arguments(more UNIX_COMMAND "${CMAKE_MATCH_1}")
    list(APPEND extra_args ${more})
  elseif(line MATCHES "^[ \t]*#[ \t]*env:[ \t]*([A-Za-z_][A-Za-z0-9_]*)=(.*)$")
    set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
  elseif(line MATCHES "^[ \t]*#[ \t]*expect-stderr:[ \t]*(.*[^ \t])[ \t]*$")
    list(APPEND expect_stderr "${CMAKE_MATCH_1}")
  endif()
endforeach()

get_filename_component(folder ${SCRIPT} DIRECTORY)
execute_process(
  COMMAND ${PAWCLINIC} --headless --data-dir ${DATA_DIR} --script ${SCRIPT} ${extra_args}
  WORKING_DIRECTORY ${folder}
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)

if(NOT code STREQUAL expect_exit)
  message(FATAL_ERROR "exit code ${code}, expected ${expect_exit}\n--- stderr:\n${err}\n--- stdout:\n${out}")
endif()
foreach(text IN LISTS expect_stderr)
  string(FIND "${err}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the error output lacks \"${text}\"\n--- stderr:\n${err}")
  endif()
endforeach()
message(STATUS "exit code ${code} as expected")
