# A gauge folder without its facts fails the configure step naming what is
# missing; with them, its facts line carries its own values, the framework's
# maker and copyright where version.h gives none.
#   cmake -DSOURCE=<project> -DSCRATCH=<folder> -P module_facts_test.cmake
# Each case runs in a cmake of its own, as a failed configure ends it.
set(CMAKE_SOURCE_DIR ${SOURCE})
include(${SOURCE}/cmake/module_facts.cmake)
include(${SOURCE}/cmake/case_outcome.cmake)

if(DEFINED CASE_FOLDER)
    set(GAUGE_FACTS_SET CASE)
    separate_arguments(arguments UNIX_COMMAND "${CASE_ARGUMENTS}")
    get_filename_component(module ${CASE_FOLDER} NAME)
    gauge_module_facts(${module} ${CASE_FOLDER} ${arguments})
    get_property(facts GLOBAL PROPERTY GAUGE_FACTS_CASE)
    message("${facts}")
    return()
endif()

set(version_h "#define GAUGE_VERSION_MAJOR 2
#define GAUGE_VERSION_MINOR 5
#define GAUGE_VERSION_PATCH 1
#define GAUGE_PRODUCT_NAME \"dial\"
#define GAUGE_LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
")
set(facts "SOURCES gauge.cpp GAUGE_NAME dial GAUGE_SIZE 57 MOUSE_AREAS no INITIALIZE_EVENT no")

# name; what version.h holds (or MISSING); the arguments; package.txt or not; what the output must hold
set(cases
    whole "${version_h}" "${facts}" yes
        "{\"whole\", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 0x20005, 0x10000, \"2.5.1\", \"dial\", \"Panel Gauge Workshop\", \"Copyright (C) 2026 Panel Gauge Workshop\", \"dial\", 57, false, false, 0x"
    own_maker "${version_h}#define GAUGE_COMPANY_NAME \"Dials Ltd\"\n#define GAUGE_LEGAL_COPYRIGHT \"(C) Dials Ltd\"\n" "${facts}" yes
        "\"Dials Ltd\", \"(C) Dials Ltd\""
    no_version MISSING "${facts}" yes "no_version/version.h is missing"
    no_minor "#define GAUGE_VERSION_MAJOR 2\n#define GAUGE_VERSION_PATCH 1\n" "${facts}" yes
        "no_minor/version.h defines no GAUGE_VERSION_MINOR"
    bad_language "${version_h}" "${facts}" yes "GAUGE_LANGUAGE should be the resource language"
    no_size "${version_h}" "SOURCES gauge.cpp GAUGE_NAME dial MOUSE_AREAS no INITIALIZE_EVENT no" yes
        "add_gauge_module(no_size) gives no GAUGE_SIZE"
    no_mouse_fact "${version_h}" "SOURCES gauge.cpp GAUGE_NAME dial GAUGE_SIZE 57 MOUSE_AREAS maybe INITIALIZE_EVENT no" yes
        "MOUSE_AREAS is \"maybe\", not yes or no"
    no_package "${version_h}" "${facts}" no "no_package/package.txt is missing")
file(REMOVE_RECURSE ${SCRATCH})
set(failures 0)
while(cases)
    list(POP_FRONT cases name version arguments package expected)
    set(folder ${SCRATCH}/${name})
    file(MAKE_DIRECTORY ${folder})
    if(NOT version STREQUAL "MISSING")
        if(name STREQUAL "bad_language")
            string(REPLACE "LANG_ENGLISH, SUBLANG_ENGLISH_US" "English" version "${version}")
        endif()
        file(WRITE ${folder}/version.h "${version}")
    endif()
    if(package)
        file(WRITE ${folder}/package.txt "  ${name}.gau\n")
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${SOURCE} -DCASE_FOLDER=${folder} "-DCASE_ARGUMENTS=${arguments}"
                            -P ${CMAKE_CURRENT_LIST_FILE}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(should_fail YES)
    if(name MATCHES "^(whole|own_maker)$")
        set(should_fail NO)
    endif()
    case_outcome(${name} "${status}" "${out}${err}" "${expected}" ${should_fail})
endwhile()
cases_done(${SCRATCH} "case(s) of the module facts failed" "every case of the module facts passed")
