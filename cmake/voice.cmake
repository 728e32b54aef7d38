# Speaks the game's own lines into clips, with Debian's espeak-ng:
#   <OUT>/<name>.wav for every line of LINES_JSON ("lines": {name: text}),
#   spoken with its "voice", "speed" (words a minute) and "pitch" (0-99).
# A clip is spoken again only when its text or the voice settings change
# (the settings each clip was made with are kept in <STAMPS>/<name>.txt,
# outside the shipped tree); clips of lines no longer listed are removed.
# Every "voice" clip of SOUNDS_JSON must name a line here, or the build
# fails. Run with cmake -P and the variables below set (cmake/install.cmake
# does).
cmake_minimum_required(VERSION 3.20)
foreach(var LINES_JSON SOUNDS_JSON ESPEAK OUT STAMPS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "voice.cmake: ${var} is not set")
  endif()
endforeach()

if(NOT ESPEAK OR NOT EXISTS "${ESPEAK}")
  message(FATAL_ERROR "espeak-ng is missing, so the spoken lines cannot be made: install the "
                      "Debian package espeak-ng (scripts/setup.sh does), then build again")
endif()

file(READ "${LINES_JSON}" doc)
foreach(key voice speed pitch)
  string(JSON ${key} ERROR_VARIABLE bad GET "${doc}" ${key})
  if(bad)
    message(FATAL_ERROR "${LINES_JSON}: \"${key}\" is missing")
  endif()
endforeach()
if(NOT speed MATCHES "^[0-9]+$" OR NOT pitch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "${LINES_JSON}: \"speed\" and \"pitch\" must be whole numbers")
endif()
string(JSON count ERROR_VARIABLE bad LENGTH "${doc}" lines)
if(bad OR count EQUAL 0)
  message(FATAL_ERROR "${LINES_JSON}: \"lines\" must be an object of name: text")
endif()

file(MAKE_DIRECTORY "${OUT}" "${STAMPS}")
set(names)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name MEMBER "${doc}" lines ${i})
  string(JSON text GET "${doc}" lines "${name}")
  if(NOT name MATCHES "^[A-Za-z0-9_-]+$")
    message(FATAL_ERROR "${LINES_JSON}: line name '${name}' may hold only letters, digits, - and _")
  endif()
  if(text STREQUAL "")
    message(FATAL_ERROR "${LINES_JSON}: line '${name}' has no text")
  endif()
  list(APPEND names "${name}")
  set(made_with "${voice}\n${speed}\n${pitch}\n${text}")
  set(wav "${OUT}/${name}.wav")
  set(stamp "${STAMPS}/${name}.txt")
  set(old "")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" old)
  endif()
  if(NOT EXISTS "${wav}" OR NOT old STREQUAL made_with)
    # An argument list, never a shell; "--" keeps a text that starts with a
    # dash from reading as an option.
    execute_process(COMMAND "${ESPEAK}" -v "${voice}" -s "${speed}" -p "${pitch}"
                            -w "${wav}.part" -- "${text}"
                    RESULT_VARIABLE code ERROR_VARIABLE err OUTPUT_QUIET)
    if(NOT code EQUAL 0 OR NOT EXISTS "${wav}.part")
      file(REMOVE "${wav}.part")
      message(FATAL_ERROR "espeak-ng could not speak line '${name}' of ${LINES_JSON}: ${err}")
    endif()
    file(RENAME "${wav}.part" "${wav}")
    file(WRITE "${stamp}" "${made_with}")
    message(STATUS "Spoke ${name}")
  endif()
endforeach()

# Clips and stamps of lines that are gone.
file(GLOB made "${OUT}/*.wav" "${STAMPS}/*.txt")
foreach(f IN LISTS made)
  get_filename_component(stem "${f}" NAME_WE)
  if(NOT stem IN_LIST names)
    file(REMOVE "${f}")
  endif()
endforeach()

# Every spoken clip of the clip list names a line.
file(READ "${SOUNDS_JSON}" clips)
string(JSON count LENGTH "${clips}")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON clip MEMBER "${clips}" ${i})
  string(JSON line ERROR_VARIABLE not_voice GET "${clips}" "${clip}" voice)
  if(NOT not_voice AND NOT line IN_LIST names)
    message(FATAL_ERROR "${SOUNDS_JSON}: clip '${clip}' speaks line '${line}', which "
                        "${LINES_JSON} does not list")
  endif()
endforeach()
