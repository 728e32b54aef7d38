# Cuts the text font down to the letters of the language tables, renamed
# (scripts/subset_font.py says what is kept and why):
#   <OUT>   from FONT_FILE and the tables LANG_DIR/*.json, family FAMILY
# Runs with the first Python 3 that has fontTools (Debian's python3-fonttools
# installs it for /usr/bin/python3, which a python3 of another origin on the
# PATH may not see). Run with cmake -P and the variables below set
# (cmake/install.cmake does, whenever the font, a table or the script change).
cmake_minimum_required(VERSION 3.20)
foreach(var FONT_FILE LANG_DIR FAMILY SCRIPT OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "font.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT EXISTS "${FONT_FILE}")
  message(FATAL_ERROR "${FONT_FILE} is missing: install the Debian package fonts-sil-andika "
                      "(scripts/setup.sh does)")
endif()

set(python "")
find_program(path_python NAMES python3 NO_CACHE)
foreach(candidate ${PYTHON} /usr/bin/python3 ${path_python})
  if(EXISTS "${candidate}")
    execute_process(COMMAND "${candidate}" -c "import fontTools.subset"
                    RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
    if(code EQUAL 0)
      set(python "${candidate}")
      break()
    endif()
  endif()
endforeach()
if(NOT python)
  message(FATAL_ERROR "fontTools is missing, so the font cannot be cut to the game's letters: "
                      "install the Debian package python3-fonttools (scripts/setup.sh does), "
                      "then build again")
endif()

get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
execute_process(COMMAND "${python}" "${SCRIPT}" --font "${FONT_FILE}" --lang "${LANG_DIR}"
                        --family "${FAMILY}" --out "${OUT}"
                RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  # The script has said what is wrong, on the error output, unwrapped.
  message(FATAL_ERROR "the font could not be cut (above: what is wrong, and where)")
endif()
