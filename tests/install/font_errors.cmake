# A broken language table stops the font's cut with a message that names the
# file, the entry and what is wrong; a good one next to it is not blamed.
#   cmake -DSOURCE_DIR=... -DFONT_FILE=... -DWORK=... -P font_errors.cmake
set(cases
  "a letter the font lacks|{\"texts\": {\"card.name.cat\": \"Cat \\uD83D\\uDC31\"}}|xx.json: texts.card.name.cat uses U\\+1F431"
  "not JSON|{\"texts\": {\"card.name.cat\": \"Cat\"|xx.json: cannot read the language table"
  "not an object|[\"Cat\"]|xx.json: a language table must be a JSON object")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET parts 1 table)
  list(GET parts 2 expected)
  file(REMOVE_RECURSE "${WORK}")
  file(WRITE "${WORK}/lang/en.json" "{\"texts\": {\"ok\": \"Fine\"}, \"numbers\": [\"one\"]}")
  file(WRITE "${WORK}/lang/xx.json" "${table}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DFONT_FILE=${FONT_FILE} -DLANG_DIR=${WORK}/lang
                          -DFAMILY=Test -DSCRIPT=${SOURCE_DIR}/scripts/subset_font.py
                          -DOUT=${WORK}/out/Test.ttf -P ${SOURCE_DIR}/cmake/font.cmake
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(code EQUAL 0)
    message(FATAL_ERROR "${name}: the font was cut without a complaint")
  endif()
  if(NOT err MATCHES "${expected}" OR err MATCHES "en\\.json")
    message(FATAL_ERROR "${name}: expected a message matching '${expected}', got:\n${err}")
  endif()
  if(EXISTS "${WORK}/out/Test.ttf")
    message(FATAL_ERROR "${name}: a font was written anyway")
  endif()
endforeach()

# And the good table alone gives a font.
file(REMOVE "${WORK}/lang/xx.json")
execute_process(COMMAND "${CMAKE_COMMAND}" -DFONT_FILE=${FONT_FILE} -DLANG_DIR=${WORK}/lang
                        -DFAMILY=Test -DSCRIPT=${SOURCE_DIR}/scripts/subset_font.py
                        -DOUT=${WORK}/out/Test.ttf -P ${SOURCE_DIR}/cmake/font.cmake
                RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 0 OR NOT EXISTS "${WORK}/out/Test.ttf")
  message(FATAL_ERROR "a good table gave no font (${code}):\n${err}")
endif()
