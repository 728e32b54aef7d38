# Speaks the game's own lines into clips, in every language, with Debian's
# espeak-ng, and encodes them as Ogg Vorbis with oggenc (vorbis-tools):
#   <OUT>/<code>/<name>.ogg for every line of every table <LANG_DIR>/<code>.json
#   ("lines": {name: text}), spoken with the table's "voice" ("name",
#   "speed" in words a minute, "pitch" 0-99).
# Speech needs little: mono, resampled to 16 kHz, at Vorbis quality -1
# (about 25 kbit/s), some 100 KB for one language's lines.
# A clip is spoken again only when its text, the voice settings or the
# encoding change (what each clip was made with is kept in
# <STAMPS>/<code>/<name>.txt, outside the shipped tree); clips and folders
# of lines or languages no longer there are removed. Every "voice" clip of
# SOUNDS_JSON must name a line of the English table, or the build fails.
# The tables are checked before (cmake/lang_check.cmake). Run with cmake -P
# and the variables below set (cmake/install.cmake does).
cmake_minimum_required(VERSION 3.20)
foreach(var LANG_DIR SOUNDS_JSON ESPEAK OGGENC OUT STAMPS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "voice.cmake: ${var} is not set")
  endif()
endforeach()

if(NOT ESPEAK OR NOT EXISTS "${ESPEAK}")
  message(FATAL_ERROR "espeak-ng is missing, so the spoken lines cannot be made: install the "
                      "Debian package espeak-ng (scripts/setup.sh does), then build again")
endif()
if(NOT OGGENC OR NOT EXISTS "${OGGENC}")
  message(FATAL_ERROR "oggenc is missing, so the spoken lines cannot be encoded: install the "
                      "Debian package vorbis-tools (scripts/setup.sh does), then build again")
endif()

set(oggenc_args --resample 16000 --downmix -q -1)
string(JOIN " " encoding ${oggenc_args})

# Speaks one line of one language into <OUT>/<code>/<name>.ogg unless the
# clip there was made from the same text and settings.
function(speak_line code name text voice speed pitch)
  set(made_with "${voice}\n${speed}\n${pitch}\n${encoding}\n${text}")
  set(clip "${OUT}/${code}/${name}.ogg")
  set(stamp "${STAMPS}/${code}/${name}.txt")
  set(old "")
  if(EXISTS "${stamp}")
    file(READ "${stamp}" old)
  endif()
  if(EXISTS "${clip}" AND old STREQUAL made_with)
    return()
  endif()
  # Argument lists, never a shell; "--" keeps a text that starts with a
  # dash from reading as an option.
  execute_process(COMMAND "${ESPEAK}" -v "${voice}" -s "${speed}" -p "${pitch}" -w "${clip}.wav" -- "${text}"
                  RESULT_VARIABLE code_ ERROR_VARIABLE err OUTPUT_QUIET)
  if(NOT code_ EQUAL 0 OR NOT EXISTS "${clip}.wav")
    file(REMOVE "${clip}.wav")
    message(FATAL_ERROR "espeak-ng could not speak line '${name}' of ${LANG_DIR}/${code}.json: ${err}")
  endif()
  execute_process(COMMAND "${OGGENC}" --quiet ${oggenc_args} -o "${clip}.part" "${clip}.wav"
                  RESULT_VARIABLE code_ ERROR_VARIABLE err OUTPUT_QUIET)
  file(REMOVE "${clip}.wav")
  if(NOT code_ EQUAL 0 OR NOT EXISTS "${clip}.part")
    file(REMOVE "${clip}.part")
    message(FATAL_ERROR "oggenc could not encode line '${name}' of ${LANG_DIR}/${code}.json: ${err}")
  endif()
  file(RENAME "${clip}.part" "${clip}")
  file(WRITE "${stamp}" "${made_with}")
  message(STATUS "Spoke ${code}/${name}")
endfunction()

file(GLOB tables "${LANG_DIR}/*.json")
set(codes)
foreach(table IN LISTS tables)
  get_filename_component(code "${table}" NAME_WE)
  list(APPEND codes "${code}")
  file(READ "${table}" doc)
  foreach(key name speed pitch)
    string(JSON ${key} ERROR_VARIABLE bad GET "${doc}" voice ${key})
    if(bad)
      message(FATAL_ERROR "${table}: voice.${key} is missing")
    endif()
  endforeach()
  file(MAKE_DIRECTORY "${OUT}/${code}" "${STAMPS}/${code}")
  string(JSON count LENGTH "${doc}" lines)
  math(EXPR last "${count} - 1")
  set(names)
  foreach(i RANGE ${last})
    string(JSON line MEMBER "${doc}" lines ${i})
    string(JSON text GET "${doc}" lines "${line}")
    if(NOT line MATCHES "^[A-Za-z0-9_-]+$")
      message(FATAL_ERROR "${table}: line name '${line}' may hold only letters, digits, - and _")
    endif()
    list(APPEND names "${line}")
    speak_line("${code}" "${line}" "${text}" "${name}" "${speed}" "${pitch}")
  endforeach()
  if(code STREQUAL "en")
    set(english_lines ${names})
  endif()
  # Clips and stamps of lines that are gone.
  file(GLOB made "${OUT}/${code}/*" "${STAMPS}/${code}/*")
  foreach(f IN LISTS made)
    get_filename_component(stem "${f}" NAME_WE)
    if(NOT stem IN_LIST names)
      file(REMOVE "${f}")
    endif()
  endforeach()
endforeach()

# Folders of languages that are gone, and the clips of the time before the
# languages (one folder of WAV files).
file(GLOB entries "${OUT}/*" "${STAMPS}/*")
foreach(f IN LISTS entries)
  get_filename_component(stem "${f}" NAME)
  if(NOT IS_DIRECTORY "${f}" OR NOT stem IN_LIST codes)
    file(REMOVE_RECURSE "${f}")
  endif()
endforeach()

# Every spoken clip of the clip list names a line.
file(READ "${SOUNDS_JSON}" clips)
string(JSON count LENGTH "${clips}")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON clip MEMBER "${clips}" ${i})
  string(JSON line ERROR_VARIABLE not_voice GET "${clips}" "${clip}" voice)
  if(NOT not_voice AND NOT line IN_LIST english_lines)
    message(FATAL_ERROR "${SOUNDS_JSON}: clip '${clip}' speaks line '${line}', which "
                        "${LANG_DIR}/en.json does not list")
  endif()
endforeach()
