# Test programs are Windows console programs that load the built modules
# through the Windows loader. CTest runs them through Wine, in one Wine prefix
# of the build's own that the "wine_prefix" fixture makes once.
enable_testing()

set(WINE_PREFIX_DIR ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/cmake/wine-run ${WINE_PREFIX_DIR})

add_test(NAME wine_prefix COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-run ${WINE_PREFIX_DIR} --prepare)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine)
# The tests leave nothing of gaugehost's in the prefix's temp folder: each
# removes what it makes, and every engine its private copies. What an
# interrupted run left is cleared before they start.
add_test(NAME wine_temp_cleared COMMAND ${CMAKE_SOURCE_DIR}/cmake/temp-leftovers ${WINE_PREFIX_DIR} --clear)
set_tests_properties(wine_temp_cleared PROPERTIES FIXTURES_SETUP wine)
add_test(NAME wine_temp_clean COMMAND ${CMAKE_SOURCE_DIR}/cmake/temp-leftovers ${WINE_PREFIX_DIR} --check)
set_tests_properties(wine_temp_clean PROPERTIES FIXTURES_CLEANUP wine)

# The dist folder as a Windows path (Wine maps the Unix root to drive Z:).
string(REPLACE "/" "\\" GAUGE_DIST_WINDOWS "Z:${GAUGE_DIST_DIR}")

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# add_gauge_test(<name> SOURCES <files>... [MODULES <module>...])
# One CTest test per program: every Wine start costs a few hundred ms.
# The program finds the modules in the dist folder; it waits for the modules
# named (default: the folder's own module) to be built.
function(add_gauge_test name)
    cmake_parse_arguments(PARSE_ARGV 1 TEST "" "" "SOURCES;MODULES")
    add_executable(${name} ${TEST_SOURCES})
    target_link_libraries(${name} PRIVATE gauge_test_support)
    target_link_options(${name} PRIVATE -static)
    if(NOT TEST_MODULES)
        get_filename_component(TEST_MODULES ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    endif()
    add_dependencies(${name} ${TEST_MODULES})
    add_test(NAME ${name} COMMAND ${name} --dist=${GAUGE_DIST_WINDOWS})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine)
endfunction()
