# The artwork programs draw each module's bitmaps at build time. They run on
# the build machine, so they are a native build of their own inside this one.
include(ExternalProject)

# It draws for the modules of gauges/ and for the scaffold's kinds alike.
set(ARTWORK_BIN_DIR ${CMAKE_BINARY_DIR}/artwork-native)
list(TRANSFORM GAUGE_MODULES PREPEND ${ARTWORK_BIN_DIR}/ OUTPUT_VARIABLE artwork_programs)
list(TRANSFORM SCAFFOLD_MODULES PREPEND ${ARTWORK_BIN_DIR}/ OUTPUT_VARIABLE scaffold_programs)
list(APPEND artwork_programs ${scaffold_programs})
list(TRANSFORM artwork_programs APPEND -artwork)
set(gauge_folders ${CMAKE_SOURCE_DIR}/gauges)
foreach(kind ${SCAFFOLD_KINDS})
    list(APPEND gauge_folders ${SCAFFOLD_DIR}/${kind}/gauges)
endforeach()
list(JOIN gauge_folders "|" gauge_folders)

ExternalProject_Add(artwork_programs
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/artwork
    BINARY_DIR ${ARTWORK_BIN_DIR}
    LIST_SEPARATOR |
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DGAUGES_DIRS=${gauge_folders}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON
    BUILD_BYPRODUCTS ${artwork_programs}
)
