# add_gauge_module(<module> SOURCES <files>...
#                  GAUGE_NAME <name> GAUGE_SIZE <number>
#                  MOUSE_AREAS yes|no INITIALIZE_EVENT yes|no
#                  [PREVIEW <gaugehost command> <options>...])
#
# Builds <module>.gau into the dist folder: a 32-bit DLL with no runtime and no
# imports that exports ImportTable and Linkage, carrying the bitmaps drawn by
# the module's artwork program and the version block from its version.h.
# After linking, the module is checked against the rules the host relies on;
# a module that breaks one is deleted and the build fails. Its bytes depend
# on its sources alone: no link time stamp, an image base from its name.
#
# The facts are what the module-wide tests hold the module to, beside its
# version.h: the gauge header's name and gaugeSize, whether it hands the host
# a mouse table, and whether its onInitialize sends event 0x100E0 with 7.
# PREVIEW is the gaugehost command that draws dist/preview/<module>.png
# (default: render --scale 2 --hotspots); the folder's package.txt is the
# gauge's part of the package's README.txt.
include(${CMAKE_CURRENT_LIST_DIR}/module_facts.cmake)
set(GAUGE_FACTS_SET GAUGE_MODULES)

set(GAUGE_COMPILE_OPTIONS
    -march=i686 -mno-mmx -mno-sse -mno-sse2 -mfpmath=387
    -Os -fomit-frame-pointer -mno-accumulate-outgoing-args -mno-stack-arg-probe -mpreferred-stack-boundary=3 -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector -fno-ident
    -ffunction-sections -fdata-sections -malign-data=abi
    -Wall -Wextra -Werror -Wno-missing-field-initializers)

set(GAUGE_LINK_OPTIONS
    -shared -nostdlib -s
    -Wl,--entry=_DllMain@12 -Wl,--gc-sections -Wl,--no-insert-timestamp
    -Wl,--disable-runtime-pseudo-reloc -Wl,-T,${CMAKE_SOURCE_DIR}/framework/module.ld)

function(add_gauge_module module)
    cmake_parse_arguments(PARSE_ARGV 1 GAUGE "" "${GAUGE_FACT_KEYWORDS}" "SOURCES;PREVIEW")
    gauge_module_facts(${module} ${CMAKE_CURRENT_SOURCE_DIR} ${ARGN})
    set_property(GLOBAL PROPERTY GAUGE_PREVIEW_${module} ${GAUGE_PREVIEW})
    set_property(GLOBAL PROPERTY GAUGE_FOLDER_${module} ${CMAKE_CURRENT_SOURCE_DIR})

    set(art ${CMAKE_CURRENT_BINARY_DIR}/artwork)
    add_custom_command(
        OUTPUT ${art}/bitmaps.rc
        COMMAND ${ARTWORK_BIN_DIR}/${module}-artwork ${art}
        DEPENDS ${ARTWORK_BIN_DIR}/${module}-artwork
        COMMENT "Drawing the bitmaps of ${module}")

    set(GAUGE_MODULE ${module})
    configure_file(${CMAKE_SOURCE_DIR}/framework/module.def.in ${CMAKE_CURRENT_BINARY_DIR}/${module}.def @ONLY)

    add_library(${module} SHARED ${GAUGE_SOURCES} ${CMAKE_SOURCE_DIR}/framework/module.rc
                ${CMAKE_CURRENT_BINARY_DIR}/${module}.def)
    target_link_libraries(${module} PRIVATE gauge_framework)
    target_compile_options(${module} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${GAUGE_COMPILE_OPTIONS}>)
    target_include_directories(${module} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR} ${art})
    target_link_options(${module} PRIVATE ${GAUGE_LINK_OPTIONS} -Wl,--image-base=${GAUGE_IMAGE_BASE})
    set_source_files_properties(${CMAKE_SOURCE_DIR}/framework/module.rc
        PROPERTIES OBJECT_DEPENDS "${art}/bitmaps.rc;${CMAKE_CURRENT_SOURCE_DIR}/version.h;${CMAKE_SOURCE_DIR}/framework/version_defaults.h")
    set_target_properties(${module} PROPERTIES
        PREFIX "" SUFFIX ".gau" OUTPUT_NAME ${module}
        RUNTIME_OUTPUT_DIRECTORY ${GAUGE_DIST_DIR}
        LIBRARY_OUTPUT_DIRECTORY ${GAUGE_DIST_DIR}
        LINK_DEPENDS ${CMAKE_SOURCE_DIR}/framework/module.ld)

    add_custom_command(TARGET ${module} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:${module}> -DOBJDUMP=${CMAKE_OBJDUMP}
                -P ${CMAKE_SOURCE_DIR}/cmake/check_module.cmake
        VERBATIM)
endfunction()

# add_gauge_fixture(<name> SOURCES <files>... [RESOURCES <rc>] [DEF <def>] [BARE])
#
# A small module for tests that need one that breaks a rule on purpose: built
# with the same compiler and linker rules, but into the current binary folder
# and without the post-link check. DEF defaults to the two framework exports;
# RESOURCES stands in for the artwork and version block; BARE leaves out the
# framework (for a DLL that is no gauge module at all).
function(add_gauge_fixture name)
    cmake_parse_arguments(PARSE_ARGV 1 FIXTURE "BARE" "DEF;RESOURCES" "SOURCES")
    if(NOT FIXTURE_DEF)
        set(GAUGE_MODULE ${name})
        configure_file(${CMAKE_SOURCE_DIR}/framework/module.def.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.def @ONLY)
        set(FIXTURE_DEF ${CMAKE_CURRENT_BINARY_DIR}/${name}.def)
    endif()
    add_library(${name} SHARED ${FIXTURE_SOURCES} ${FIXTURE_RESOURCES} ${FIXTURE_DEF})
    # windres leaves no record of what a script includes: a fixture's script
    # is made again whenever any script or header of its folder changes.
    if(FIXTURE_RESOURCES)
        file(GLOB included CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.rc ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
        set_source_files_properties(${FIXTURE_RESOURCES} PROPERTIES OBJECT_DEPENDS "${included}")
    endif()
    if(NOT FIXTURE_BARE)
        target_link_libraries(${name} PRIVATE gauge_framework)
    endif()
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${GAUGE_COMPILE_OPTIONS}>)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_options(${name} PRIVATE ${GAUGE_LINK_OPTIONS})
    set_target_properties(${name} PROPERTIES
        PREFIX "" SUFFIX ".gau" OUTPUT_NAME ${name}
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
