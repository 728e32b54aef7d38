# Runs the build's check of the language tables over LANG_DIR and expects
# it to fail with a message holding SAYS.
#   cmake -DLANG_DIR=... -DSAYS=... -DCHECK=.../lang_check.cmake -P refused_table.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DLANG_DIR=${LANG_DIR} -P ${CHECK}
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(code EQUAL 0)
  message(FATAL_ERROR "the check passed ${LANG_DIR}; it should refuse it")
endif()
string(REPLACE "\n" " " said "${err}")
string(REGEX REPLACE "[ ]+" " " said "${said}")
string(FIND "${said}" "${SAYS}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the check refused ${LANG_DIR} without saying \"${SAYS}\":\n${err}")
endif()
message(STATUS "refused: ${SAYS}")
