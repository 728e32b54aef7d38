# Pictures: <build>/assets/pictures/<name>.svg for every picture the
# templates use (listed by `pawclinic --list-pictures`), from our own SVGs
# in assets/pictures/svg or the Fluent Emoji Flat set (npm ci). Runs with
# every build; files are rewritten only when they change.
find_program(NODE_EXECUTABLE NAMES node nodejs)
if(NOT NODE_EXECUTABLE)
  message(FATAL_ERROR "node is needed to gather the pictures (apt-get install nodejs)")
endif()

add_custom_target(pictures ALL
  COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/pictures.mjs
          --app $<TARGET_FILE:pawclinic>
          --templates ${CMAKE_SOURCE_DIR}/assets/templates
          --own ${CMAKE_SOURCE_DIR}/assets/pictures/svg
          --extra ${CMAKE_SOURCE_DIR}/assets/pictures/extra.txt
          --icons ${CMAKE_SOURCE_DIR}/node_modules/@iconify-json/fluent-emoji-flat/icons.json
          --out ${CMAKE_BINARY_DIR}/assets/pictures
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Gathering the pictures the templates use"
  VERBATIM)
add_dependencies(pictures pawclinic)
