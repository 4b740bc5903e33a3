# The artwork programs draw each module's bitmaps at build time. They run on
# the build machine, so they are a native build of their own inside this one.
include(ExternalProject)

set(ARTWORK_BIN_DIR ${CMAKE_BINARY_DIR}/artwork-native)
list(TRANSFORM GAUGE_MODULES PREPEND ${ARTWORK_BIN_DIR}/ OUTPUT_VARIABLE artwork_programs)
list(TRANSFORM artwork_programs APPEND -artwork)

ExternalProject_Add(artwork_programs
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/artwork
    BINARY_DIR ${ARTWORK_BIN_DIR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DGAUGES_DIR=${CMAKE_SOURCE_DIR}/gauges
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON
    BUILD_BYPRODUCTS ${artwork_programs}
)
