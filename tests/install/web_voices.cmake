# The web page's voice packs (scripts/web_voices.py): each language's folder
# becomes voice/<code>.pack, listing every clip with its size before the
# clips' bytes, and leaves the tree the page preloads; a voice folder with a
# loose file instead of language folders is refused, naming it.
#   cmake -DSOURCE_DIR=... -DPYTHON=... -DWORK=... -P web_voices.cmake
file(REMOVE_RECURSE "${WORK}")
set(share "${WORK}/share")
file(WRITE "${share}/sounds/voice/de/card-cat.ogg" "KATZE")
file(WRITE "${share}/sounds/voice/de/photo.ogg" "FOTO!!")
file(WRITE "${share}/sounds/voice/pt-BR/card-cat.ogg" "GATO")
file(WRITE "${share}/sounds/sounds.json" "{}")
execute_process(COMMAND "${PYTHON}" "${SOURCE_DIR}/scripts/web_voices.py" "${share}" "${WORK}/out"
                RESULT_VARIABLE code OUTPUT_VARIABLE listed ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "web_voices.py failed (${code}): ${err}")
endif()
if(NOT listed STREQUAL "voice/de.pack\nvoice/pt-BR.pack\n")
  message(FATAL_ERROR "web_voices.py lists the packs as:\n${listed}")
endif()
file(READ "${WORK}/out/voice/de.pack" de)
set(want "pawclinic-voices 1\n[[\"sounds/voice/de/card-cat.ogg\",5],[\"sounds/voice/de/photo.ogg\",6]]\nKATZEFOTO!!")
if(NOT de STREQUAL want)
  message(FATAL_ERROR "voice/de.pack holds:\n${de}\ninstead of:\n${want}")
endif()
if(EXISTS "${share}/sounds/voice" OR NOT EXISTS "${share}/sounds/sounds.json")
  message(FATAL_ERROR "the voice folder should leave the preloaded tree, and only it")
endif()

file(WRITE "${share}/sounds/voice/card-cat.ogg" "LOOSE")
execute_process(COMMAND "${PYTHON}" "${SOURCE_DIR}/scripts/web_voices.py" "${share}" "${WORK}/out"
                RESULT_VARIABLE code ERROR_VARIABLE err)
if(code EQUAL 0 OR NOT err MATCHES "sounds/voice should hold one folder per language, not card-cat.ogg")
  message(FATAL_ERROR "a loose clip in the voice folder should be refused by name (${code}): ${err}")
endif()
