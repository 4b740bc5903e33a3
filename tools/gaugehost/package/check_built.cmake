# Holds a freshly built module to every rule of `gaugehost check`: a module
# with a fault is deleted, so that it can never ship, and the build fails
# naming the rules it breaks, with check's findings below.
#   cmake -DWINE_RUN=<wine-run> -DPREFIX=<prefix> -DPROGRAM=<gaugehost.exe>
#         -DMODULE=<file.gau> -DSTAMP=<file> -P check_built.cmake
file(REMOVE ${STAMP})
string(REPLACE "/" "\\" module_windows "Z:${MODULE}")
execute_process(COMMAND ${WINE_RUN} ${PREFIX} ${PROGRAM} check ${module_windows}
                RESULT_VARIABLE status OUTPUT_VARIABLE findings ERROR_VARIABLE errors)
if(status EQUAL 0)
    file(TOUCH ${STAMP})
    return()
endif()
string(REGEX MATCHALL "\\[[a-z-]+\\]\n" rules "${findings}")
list(REMOVE_DUPLICATES rules)
string(REGEX REPLACE "[][\n]" "" rules "${rules}")
list(LENGTH rules count)
set(plural)
if(count GREATER 1)
    set(plural s)
endif()
list(JOIN rules ", " rules)
file(REMOVE ${MODULE})
get_filename_component(name ${MODULE} NAME)
if(rules)
    message(FATAL_ERROR "${name} breaks the rule${plural} ${rules} of gaugehost check, so it was deleted:\n${findings}${errors}")
endif()
message(FATAL_ERROR "${name} could not be checked (gaugehost check exit ${status}), so it was deleted:\n${findings}${errors}")
