# Runs one validator on one file and fails with its output.
#   cmake -DPROGRAM=... -DPACKAGE=... -DARGS=a,b -DFILE=... -P validate.cmake
if(NOT PROGRAM OR NOT EXISTS "${PROGRAM}")
  message(FATAL_ERROR "the validator is missing: install the Debian package ${PACKAGE} "
                      "(scripts/setup.sh does)")
endif()
string(REPLACE "," ";" ARGS "${ARGS}")
execute_process(COMMAND "${PROGRAM}" ${ARGS} "${FILE}"
                RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(said "${out}${err}")
if(NOT code EQUAL 0 OR said MATCHES "(^|\n)(E|W):" OR said MATCHES "error|warning")
  message(FATAL_ERROR "${FILE}: ${PROGRAM} says (${code}):\n${out}${err}")
endif()
message(STATUS "${said}")
