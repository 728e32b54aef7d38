# The browser build, configured by scripts/web.sh with emscripten's
# toolchain: the game as pawclinic.html + .js + .wasm (the script names
# the page index.html and adds its other files). The libraries come
# from PAWCLINIC_WEB_PREFIX (built there from Debian's sources by the
# script); the assets are packed beside it by the script (pawclinic.data).
set(PAWCLINIC_WEB_PREFIX "" CACHE PATH "Where the libraries built for the web are installed")
if(NOT PAWCLINIC_WEB_PREFIX)
  message(FATAL_ERROR "PAWCLINIC_WEB_PREFIX is not set: build the web page with scripts/web.sh")
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter -fexceptions
  -Wno-deprecated-experimental-coroutine)
# The libraries are ours, not emscripten's ports (which it would download).
add_compile_options(-sUSE_SDL=0)

set(web_include "${PAWCLINIC_WEB_PREFIX}/include")
set(web_lib "${PAWCLINIC_WEB_PREFIX}/lib")
add_library(web_libs INTERFACE)
target_include_directories(web_libs INTERFACE "${web_include}" "${web_include}/SDL2")
target_link_libraries(web_libs INTERFACE
  "${web_lib}/libSDL2_image.a" "${web_lib}/libSDL2_ttf.a" "${web_lib}/libfreetype.a"
  "${web_lib}/libSDL2_mixer.a" "${web_lib}/libSDL2.a" "${web_lib}/libbox2d.a")

collect_sources(PLATFORM_SOURCES platform)
add_library(rt_platform STATIC ${PLATFORM_SOURCES})
target_include_directories(rt_platform PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(rt_platform PUBLIC web_libs)

collect_sources(GAME_SOURCES core treatment screens ads services)
add_library(game STATIC ${GAME_SOURCES})
target_link_libraries(game PUBLIC rt_platform)

collect_sources(APP_LIB_SOURCES app/lib)
add_library(app_lib STATIC ${APP_LIB_SOURCES})
target_link_libraries(app_lib PUBLIC game)
# The page's file system holds the assets at /share/pawclinic, which the
# program (at /) finds as ../share/pawclinic, as an installed game does.
target_compile_definitions(app_lib PRIVATE PAWCLINIC_VERSION="${PROJECT_VERSION}"
  PAWCLINIC_INSTALLED_ASSETS="../share/pawclinic")
include(cmake/usage.cmake)
include(cmake/size.cmake)

add_executable(pawclinic app/web_main.cpp)
target_link_libraries(pawclinic PRIVATE app_lib)
set_target_properties(pawclinic PROPERTIES SUFFIX ".html")
set(web_dir "${CMAKE_SOURCE_DIR}/cmake/web")
target_link_options(pawclinic PRIVATE
  -fexceptions
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sTOTAL_STACK=5242880
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sMINIFY_HTML=0
  "-sEXPORTED_RUNTIME_METHODS=['FS','addRunDependency','removeRunDependency','ccall']"
  # Called from SDL's own JavaScript for the browser's audio (a file, as
  # the names start with '$').
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web_dir}/library_funcs.json"
  --pre-js "${web_dir}/pre.js"
  --shell-file "${web_dir}/shell.html")
set_property(TARGET pawclinic APPEND PROPERTY LINK_DEPENDS "${web_dir}/pre.js" "${web_dir}/shell.html")
