# The text of `pawclinic --help` (app/lib/usage.txt), compiled into the
# program as it is; the manual page is made from the same file
# (scripts/manpage.mjs), so the two never disagree.
set(pawclinic_usage_file "${CMAKE_SOURCE_DIR}/app/lib/usage.txt")
file(READ "${pawclinic_usage_file}" PAWCLINIC_USAGE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${pawclinic_usage_file}")
configure_file("${CMAKE_SOURCE_DIR}/app/lib/usage_text.h.in"
               "${CMAKE_BINARY_DIR}/generated/app/lib/usage_text.h" @ONLY)
target_include_directories(app_lib PRIVATE "${CMAKE_BINARY_DIR}/generated")
