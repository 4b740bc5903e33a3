# The build's hold on every module it makes: each broken fixture, copied
# where a module would be built, is refused by check_built.cmake, which
# names the rule it breaks and deletes it.
#   cmake -DWINE_RUN=<wine-run> -DPREFIX=<prefix> -DPROGRAM=<gaugehost.exe>
#         -DFIXTURES=<folder> -DSCRATCH=<folder> -P check_built_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/case_outcome.cmake)
set(cases two_gauges linkage refuses_thread_attach load no_version version unsized_plate bitmap answers_zero lifecycle
    stray_fields fields)
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
set(failures 0)
while(cases)
    list(POP_FRONT cases fixture rule)
    file(COPY ${FIXTURES}/${fixture}.gau DESTINATION ${SCRATCH})
    execute_process(COMMAND ${CMAKE_COMMAND} -DWINE_RUN=${WINE_RUN} -DPREFIX=${PREFIX} -DPROGRAM=${PROGRAM}
                            -DMODULE=${SCRATCH}/${fixture}.gau -DSTAMP=${SCRATCH}/${fixture}.checked
                            -P ${CMAKE_CURRENT_LIST_DIR}/check_built.cmake
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    case_outcome(${fixture} "${status}" "${out}${err}"
                 "${fixture}.gau breaks the rule ${rule} of gaugehost check, so it was deleted" YES)
    if(EXISTS ${SCRATCH}/${fixture}.gau OR EXISTS ${SCRATCH}/${fixture}.checked)
        message("${fixture}: left behind")
        math(EXPR failures "${failures} + 1")
    endif()
endwhile()
cases_done(${SCRATCH} "broken module(s) not refused by the build as they should be"
           "the build refuses every broken module, naming its rule")
