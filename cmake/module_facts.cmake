# What the module-wide tests hold each module to, gathered from the module's
# own folder: its version.h (the version block's values, with the framework's
# defaults for what it leaves out) and the facts its add_gauge_module call
# gives. A folder that lacks one fails the configure step, naming it.

# gauge_version_values(<folder> <prefix>): reads <folder>/version.h, and
# framework/version_defaults.h for what it leaves out, into
# <prefix>_VERSION_MAJOR, _MINOR and _PATCH (numbers), <prefix>_LANGUAGE
# (LANG_..., SUBLANG_...) and <prefix>_PRODUCT_NAME, _COMPANY_NAME and
# _LEGAL_COPYRIGHT (C string literals), as framework/module.rc reads them.
function(gauge_version_values folder prefix)
    set(header ${folder}/version.h)
    file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${header})
    if(shown MATCHES "^\\.\\./")
        set(shown ${header})
    endif()
    if(NOT EXISTS ${header})
        message(FATAL_ERROR "${shown} is missing: it gives the module's version block (see docs/writing-a-gauge.md)")
    endif()
    file(STRINGS ${CMAKE_SOURCE_DIR}/framework/version_defaults.h defaults REGEX "^#define GAUGE_")
    file(STRINGS ${header} lines REGEX "^#define GAUGE_")
    if(NOT CMAKE_SCRIPT_MODE_FILE)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header} ${CMAKE_SOURCE_DIR}/framework/version_defaults.h)
    endif()

    # name, what it is, and the pattern of its value
    set(wanted
        VERSION_MAJOR "the first number of the version" "[0-9]+"
        VERSION_MINOR "the second number of the version" "[0-9]+"
        VERSION_PATCH "the third number of the version" "[0-9]+"
        PRODUCT_NAME "the version block's ProductName, a quoted string" "\"[^\"\\\\]*\""
        LANGUAGE "the resource language, as LANG_..., SUBLANG_..." "LANG_[A-Z_]+, *SUBLANG_[A-Z_]+"
        COMPANY_NAME "the version block's CompanyName" "\"[^\"\\\\]*\""
        LEGAL_COPYRIGHT "the version block's LegalCopyright" "\"[^\"\\\\]*\"")
    while(wanted)
        list(POP_FRONT wanted name meaning pattern)
        set(value)
        foreach(line IN LISTS lines defaults)
            if(NOT DEFINED value AND line MATCHES "^#define GAUGE_${name}[ \t]+(${pattern})[ \t]*(//.*)?$")
                set(value "${CMAKE_MATCH_1}")
            elseif(NOT DEFINED value AND line MATCHES "^#define GAUGE_${name}[ \t]")
                message(FATAL_ERROR "${shown}: GAUGE_${name} should be ${meaning}: ${line}")
            endif()
        endforeach()
        if(NOT DEFINED value)
            message(FATAL_ERROR "${shown} defines no GAUGE_${name} (${meaning})")
        endif()
        set(${name} "${value}")
    endwhile()
    foreach(number VERSION_MAJOR VERSION_MINOR VERSION_PATCH)
        if(${number} GREATER 65535)
            message(FATAL_ERROR "${shown}: GAUGE_${number} is ${${number}}; a version number is at most 65535")
        endif()
    endforeach()
    foreach(name VERSION_MAJOR VERSION_MINOR VERSION_PATCH PRODUCT_NAME LANGUAGE COMPANY_NAME LEGAL_COPYRIGHT)
        set(${prefix}_${name} "${${name}}" PARENT_SCOPE)
    endforeach()
endfunction()

# gauge_module_facts(<module> <folder> <add_gauge_module arguments>...):
# checks the module's facts and files them under ${GAUGE_FACTS_SET}; fails
# naming the first one missing or malformed.
set(GAUGE_FACT_KEYWORDS GAUGE_NAME GAUGE_SIZE MOUSE_AREAS INITIALIZE_EVENT)
function(gauge_module_facts module folder)
    set(facts ${GAUGE_FACT_KEYWORDS})
    cmake_parse_arguments(PARSE_ARGV 2 GAUGE "" "${facts}" "SOURCES;PREVIEW")
    file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${folder})
    if(shown MATCHES "^\\.\\./")
        set(shown ${folder})
    endif()
    get_filename_component(folder_name ${folder} NAME)
    if(NOT module STREQUAL folder_name)
        message(FATAL_ERROR "${shown}/CMakeLists.txt builds module ${module}; a module is named as its folder")
    endif()
    foreach(argument SOURCES ${facts})
        if(NOT DEFINED GAUGE_${argument})
            message(FATAL_ERROR "${shown}/CMakeLists.txt: add_gauge_module(${module}) gives no ${argument}")
        endif()
    endforeach()
    foreach(flag MOUSE_AREAS INITIALIZE_EVENT)
        if(GAUGE_${flag} STREQUAL "yes")
            set(${flag} true)
        elseif(GAUGE_${flag} STREQUAL "no")
            set(${flag} false)
        else()
            message(FATAL_ERROR "${shown}/CMakeLists.txt: ${flag} is \"${GAUGE_${flag}}\", not yes or no")
        endif()
    endforeach()
    if(NOT GAUGE_GAUGE_SIZE MATCHES "^[0-9]+$")
        message(FATAL_ERROR "${shown}/CMakeLists.txt: GAUGE_SIZE is \"${GAUGE_GAUGE_SIZE}\", not a number")
    endif()
    if(NOT GAUGE_GAUGE_NAME MATCHES "^[!#-~]+$" OR GAUGE_GAUGE_NAME MATCHES "\\\\")
        message(FATAL_ERROR "${shown}/CMakeLists.txt: GAUGE_NAME \"${GAUGE_GAUGE_NAME}\" is not printable without quotes or backslashes")
    endif()
    if(NOT EXISTS ${folder}/package.txt)
        message(FATAL_ERROR "${shown}/package.txt is missing: it gives the gauge's lines in the package's README.txt")
    endif()
    gauge_version_values(${folder} version)
    gauge_image_base(${module} image_base)
    set(GAUGE_IMAGE_BASE ${image_base} PARENT_SCOPE)
    math(EXPR version_ms "(${version_VERSION_MAJOR} << 16) | ${version_VERSION_MINOR}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR version_ls "${version_VERSION_PATCH} << 16" OUTPUT_FORMAT HEXADECIMAL)
    add_module_facts(${GAUGE_FACTS_SET}
        "{\"${module}\", MAKELANGID(${version_LANGUAGE}), ${version_ms}, ${version_ls}, \"${version_VERSION_MAJOR}.${version_VERSION_MINOR}.${version_VERSION_PATCH}\", ${version_PRODUCT_NAME}, ${version_COMPANY_NAME}, ${version_LEGAL_COPYRIGHT}, \"${GAUGE_GAUGE_NAME}\", ${GAUGE_GAUGE_SIZE}, ${MOUSE_AREAS}, ${INITIALIZE_EVENT}, ${image_base}}")
endfunction()

# gauge_image_base(<module> <variable>): the address the module is linked
# to load at, from its name alone: the linker's own choice hashes the output
# path, so that two builds in two folders would differ. One 64 KiB step of
# 0x10000000..0x5FFF0000, so that modules loaded side by side seldom share one.
function(gauge_image_base module variable)
    string(SHA256 hash "${module}")
    string(SUBSTRING ${hash} 0 4 step)
    math(EXPR base "0x10000000 + (0x${step} % 0x5000) * 0x10000" OUTPUT_FORMAT HEXADECIMAL)
    set(${variable} ${base} PARENT_SCOPE)
endfunction()

# add_module_facts(<set> <initializer>): files one module's facts, a C++
# initializer of gauge_test::ModuleFacts, under <set>.
function(add_module_facts set initializer)
    set_property(GLOBAL APPEND PROPERTY GAUGE_FACTS_${set} "${initializer}")
endfunction()

# write_module_facts(<set> <folder>): writes <folder>/module_facts_list.h, the
# facts of every module filed under <set>, one initializer a line, for a
# module-wide test program.
function(write_module_facts set folder)
    get_property(entries GLOBAL PROPERTY GAUGE_FACTS_${set})
    list(JOIN entries ",\n" joined)
    file(CONFIGURE OUTPUT ${folder}/module_facts_list.h CONTENT
"// Made by the build from each module's folder (cmake/module_facts.cmake).
${joined}
" @ONLY)
endfunction()
