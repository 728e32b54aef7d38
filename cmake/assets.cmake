# Pictures: <build>/assets/pictures/<name>.svg for every picture the
# templates use (listed by `pawclinic --list-pictures`), from our own SVGs
# in assets/pictures/svg or the Fluent Emoji Flat set (npm ci), and the
# list of their sizes (sizes.txt, platform/render/picture_list.h). Runs with
# every build; pictures are rewritten only when they change.
find_program(NODE_EXECUTABLE NAMES node nodejs)
if(NOT NODE_EXECUTABLE)
  message(FATAL_ERROR "node is needed to gather the pictures (apt-get install nodejs)")
endif()

# The emoji set comes from the npm registry (package.json pins it). A fresh
# clone has none yet: the configure step installs it (npm ci) rather than
# letting the build fail half-way; PAWCLINIC_NPM_CI=OFF only checks for it.
option(PAWCLINIC_NPM_CI "Run npm ci at configure time when node_modules lacks the emoji set" ON)
set(pawclinic_emoji_icons "${CMAKE_SOURCE_DIR}/node_modules/@iconify-json/fluent-emoji-flat/icons.json")
set(pawclinic_flag_icons "${CMAKE_SOURCE_DIR}/node_modules/@iconify-json/flag/icons.json")
if(NOT EXISTS "${pawclinic_emoji_icons}" OR NOT EXISTS "${pawclinic_flag_icons}")
  find_program(NPM_EXECUTABLE npm)
  if(NOT PAWCLINIC_NPM_CI)
    message(FATAL_ERROR "The emoji pictures are missing (${pawclinic_emoji_icons}): run 'npm ci' in "
                        "${CMAKE_SOURCE_DIR} (or configure with -DPAWCLINIC_NPM_CI=ON to have it run)")
  elseif(NOT NPM_EXECUTABLE)
    message(FATAL_ERROR "The emoji pictures are missing and npm is not installed to fetch them: "
                        "apt-get install npm, then configure again (or run scripts/setup.sh)")
  endif()
  message(STATUS "The emoji pictures are missing: running npm ci in ${CMAKE_SOURCE_DIR}")
  execute_process(COMMAND "${NPM_EXECUTABLE}" ci --no-audit --no-fund --loglevel=error
                  WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" RESULT_VARIABLE npm_code)
  if(NOT npm_code EQUAL 0 OR NOT EXISTS "${pawclinic_emoji_icons}")
    message(FATAL_ERROR "npm ci failed (${npm_code}); the emoji pictures are still missing. Run it "
                        "in ${CMAKE_SOURCE_DIR} by hand to see why, then configure again")
  endif()
endif()

add_custom_target(pictures ALL
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/pictures.mjs
          --app $<TARGET_FILE:pawclinic>
          --templates ${CMAKE_SOURCE_DIR}/assets/templates
          --own ${CMAKE_SOURCE_DIR}/assets/pictures/svg
          --extra ${CMAKE_SOURCE_DIR}/assets/pictures/extra.txt
          --icons ${pawclinic_emoji_icons}
          --flags ${CMAKE_SOURCE_DIR}/node_modules/@iconify-json/flag/icons.json
          --languages ${CMAKE_SOURCE_DIR}/assets/lang
          --out ${CMAKE_BINARY_DIR}/assets/pictures
  COMMAND $<TARGET_FILE:picture_sizes> ${CMAKE_BINARY_DIR}/assets/pictures
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Gathering the pictures the templates use, and listing their sizes"
  VERBATIM)
add_dependencies(pictures pawclinic picture_sizes)
