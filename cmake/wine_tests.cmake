# Test programs are Windows console programs that load the built modules
# through the Windows loader. CTest runs them through Wine, in one Wine prefix
# of the build's own that the "wine_prefix" fixture makes once.
enable_testing()

set(WINE_PREFIX_DIR ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/cmake/wine-run ${WINE_PREFIX_DIR})

add_test(NAME wine_prefix COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-run ${WINE_PREFIX_DIR} --prepare)
# "wine_prepared": the prefix made, for the tests that run in a copy of
# their own (own_wine_prefix), which need nothing else of the build's.
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP "wine;wine_prepared")
# The prefix's Wine server and its background processes start with the first
# run that needs them, the others waiting for it (wine-run): the tests do not
# wait for this first boot of the prefix, which takes a second, but start
# beside it.
add_test(NAME wine_server COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-run ${WINE_PREFIX_DIR} wineboot)
set_tests_properties(wine_server PROPERTIES FIXTURES_REQUIRED wine DEPENDS wine_held)
# The server is kept up from the first test to the end of the run: a server
# that ended whenever no test happened to run would start cold, at a second
# or more.
add_test(NAME wine_held COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-suite ${WINE_PREFIX_DIR} --hold)
# No setup test waits for another: ctest starts the tests of each depth of
# waiting in turn, the longest first within each, so a chain of setups would
# hold back every test behind it, however long.
set_tests_properties(wine_held PROPERTIES FIXTURES_SETUP wine)
# Released last: after the panel served by hand through the run has stopped (tools/gaugehost/tests).
add_test(NAME wine_released COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-suite ${WINE_PREFIX_DIR} --release)
set_tests_properties(wine_released PROPERTIES FIXTURES_CLEANUP wine DEPENDS held_panel_check)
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

# add_gauge_test(<name> SOURCES <files>... [MODULES <module>...] [ENVIRONMENT <var=value>...]
#                [DIST <folder>])
# One CTest test per program: every Wine start costs a few hundred ms. It
# runs every test of the program that no shard of it (below) runs.
# The program finds the modules in the dist folder (DIST, by default the one
# the folder's modules are built into); it waits for the modules named
# (default: the folder's own module) to be built. ENVIRONMENT is given to the
# program and to each of its shards.
function(add_gauge_test name)
    cmake_parse_arguments(PARSE_ARGV 1 TEST "" "DIST" "SOURCES;MODULES;ENVIRONMENT")
    if(NOT TEST_DIST)
        set(TEST_DIST ${GAUGE_DIST_DIR})
    endif()
    string(REPLACE "/" "\\" dist "Z:${TEST_DIST}")
    add_executable(${name} ${TEST_SOURCES})
    target_link_libraries(${name} PRIVATE gauge_test_support)
    target_link_options(${name} PRIVATE -static)
    if(NOT TEST_MODULES)
        get_filename_component(TEST_MODULES ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    endif()
    add_dependencies(${name} ${TEST_MODULES})
    set_property(TARGET ${name} PROPERTY GAUGE_TEST_ENVIRONMENT ${TEST_ENVIRONMENT})
    set_property(TARGET ${name} PROPERTY GAUGE_TEST_DIST ${dist})
    set(sharded $<TARGET_PROPERTY:${name},GAUGE_TEST_SHARDED>)
    add_test(NAME ${name} COMMAND ${name} --dist=${dist}
             $<$<BOOL:${sharded}>:--gtest_filter=-$<JOIN:${sharded},:>>)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT "${TEST_ENVIRONMENT}")
endfunction()

# own_wine_prefix(<test> <variable>)
# A Wine prefix of <test>'s own, and so a Wine server of its own: for a test
# that starts many Windows processes, which one server, handling one request
# at a time, would make the others wait for.
# The copy of the build's prefix is made before the test starts (the fixture
# "<test>.prefix", which the test must require), and checked for leftovers
# after it; <variable> is set to its path. The test needs no more of the
# build's prefix: it may start before that prefix's server is up.
function(own_wine_prefix test variable)
    set(prefix ${WINE_PREFIX_DIR}-${test})
    add_test(NAME ${test}.prefix COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-prefix-copy ${WINE_PREFIX_DIR} ${prefix})
    add_test(NAME ${test}.prefix_clean COMMAND ${CMAKE_SOURCE_DIR}/cmake/temp-leftovers ${prefix} --check)
    set_tests_properties(${test}.prefix PROPERTIES FIXTURES_REQUIRED wine_prepared FIXTURES_SETUP ${test}.prefix)
    set_tests_properties(${test}.prefix_clean PROPERTIES FIXTURES_CLEANUP ${test}.prefix)
    set(${variable} ${prefix} PARENT_SCOPE)
endfunction()

# own_wine_prefixes(<test>...)
# A Wine prefix of its own (own_wine_prefix) for each of the tests, which
# find their prefix in WINE_PREFIX (the node tests).
function(own_wine_prefixes)
    foreach(test ${ARGN})
        own_wine_prefix(${test} prefix)
        set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${test}.prefix)
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION WINE_PREFIX=set:${prefix})
    endforeach()
endfunction()

# add_gauge_test_shard(<program> <shard> FILTER <pattern>... [OWN_PREFIX])
# Part of a test program as a CTest test of its own, "<program>.<shard>", so
# that ctest runs it beside the rest: the gtest tests whose full names match
# a pattern ("Suite.*", "Suite.Test", "Instance/Suite.*/parameter"); the
# program's own test leaves them out. OWN_PREFIX runs it in a Wine prefix of
# its own (own_wine_prefix).
function(add_gauge_test_shard program shard)
    cmake_parse_arguments(PARSE_ARGV 2 SHARD "OWN_PREFIX" "" "FILTER")
    set_property(TARGET ${program} APPEND PROPERTY GAUGE_TEST_SHARDED ${SHARD_FILTER})
    list(JOIN SHARD_FILTER ":" filter)
    get_target_property(environment ${program} GAUGE_TEST_ENVIRONMENT)
    get_target_property(dist ${program} GAUGE_TEST_DIST)
    set(test ${program}.${shard})
    set(arguments $<TARGET_FILE:${program}> --dist=${dist} --gtest_filter=${filter})
    if(SHARD_OWN_PREFIX)
        own_wine_prefix(${test} prefix)
        add_test(NAME ${test} COMMAND ${CMAKE_SOURCE_DIR}/cmake/wine-run ${prefix} ${arguments})
        set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED "wine_prepared;${test}.prefix")
    else()
        add_test(NAME ${test} COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${arguments})
        set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED wine)
    endif()
    if(environment)
        set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}")
    endif()
endfunction()
