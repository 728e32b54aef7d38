# How the program is built for size where it costs no frame time. Included
# after the targets are defined, by CMakeLists.txt and by cmake/web.cmake
# (the page's WebAssembly takes the first part too). Release builds only;
# the figures are in docs/performance.md (Download sizes).
#
# 1. Code that runs once or rarely is compiled with -Os; what runs every
#    frame keeps the build's level (-O2; the page's -O3): drawing, the scene
#    tree, tweens, physics, particles, sound, the game's views and tools,
#    and the frame loop's and autoplay's share of app/lib. The cold part:
#    start-up (engine, options, asset paths, loading the drawing
#    libraries), parsing (JSON, scenario scripts and conditions), the state
#    dump, ads and their simulated networks, analytics, saves,
#    notifications, sharing, photos and the log.
set(PAWCLINIC_SIZE_SOURCES
    app/main.cpp app/lib/ad_script.cpp app/lib/app.cpp app/lib/asset_paths.cpp
    app/lib/condition.cpp app/lib/condition_parse.cpp app/lib/drawn.cpp app/lib/engine.cpp
    app/lib/options.cpp app/lib/pause_script.cpp app/lib/random_child.cpp app/lib/scenario.cpp
    app/lib/scenario_parse.cpp app/lib/state_dump.cpp
    ads/*.cpp services/*.cpp
    platform/analytics/*.cpp platform/sdk/*.cpp platform/store/*.cpp platform/json/*.cpp
    platform/system/*.cpp platform/notify/*.cpp platform/share/*.cpp platform/net/*.cpp
    platform/process/*.cpp platform/log/*.cpp platform/capture/*.cpp
    platform/drawing_libraries/*.cpp
    CACHE STRING "Sources (globs under the source folder) compiled with -Os in release builds")
option(PAWCLINIC_SIZE_COLD "Compile the sources of PAWCLINIC_SIZE_SOURCES for size" ON)
set(pawclinic_release FALSE)
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT PAWCLINIC_FUZZ)
  set(pawclinic_release TRUE)
endif()
if(PAWCLINIC_SIZE_COLD AND pawclinic_release)
  foreach(pattern IN LISTS PAWCLINIC_SIZE_SOURCES)
    file(GLOB cold CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${pattern}")
    if(NOT cold)
      message(FATAL_ERROR "PAWCLINIC_SIZE_SOURCES: '${pattern}' names no source file")
    endif()
    set_source_files_properties(${cold} PROPERTIES COMPILE_OPTIONS -Os)
  endforeach()
endif()

# 2. The program is linked with g++'s link-time optimisation: a fifth off
#    the program again, for frame times the same within noise. The
#    benchmarks link the libraries' machine code as the tests do: an LTO
#    link of each would take most of the build's time. The libraries' objects carry their machine code
#    too (-ffat-lto-objects), so the tests link them as usual and quickly.
#    Four jobs per link: the machine is shared. Not under sanitizers (their
#    builds set -fsanitize) nor with clang.
option(PAWCLINIC_LTO "Link the program with link-time optimisation (g++)" ON)
set(PAWCLINIC_LTO_LINK_OPTIONS "")
if(PAWCLINIC_LTO AND pawclinic_release AND NOT EMSCRIPTEN AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(PAWCLINIC_LTO_LINK_OPTIONS -flto=4)
  foreach(lib rt_platform game app_lib)
    target_compile_options(${lib} PRIVATE -flto=4 -ffat-lto-objects)
  endforeach()
  target_compile_options(pawclinic PRIVATE -flto=4)
  target_link_options(pawclinic PRIVATE ${PAWCLINIC_LTO_LINK_OPTIONS})
endif()
