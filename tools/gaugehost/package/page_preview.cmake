# Takes the serve page's screenshots for dist/preview/ in Debian's Chromium,
# the page's test packages installed first where they are not yet. Without
# Node.js, Chromium or those packages there is a warning, not a failed build.
#   cmake -DPACKAGES=<folder of the page tests' package.json> -DSCRIPT=<preview.mjs>
#         -DFOLDER=<dist/preview> -DENVIRONMENT=<NAME=VALUE;...> -P page_preview.cmake
find_program(node node)
find_program(npm npm)
if(NOT node OR NOT npm OR NOT EXISTS /usr/bin/chromium)
    message(WARNING "no screenshots of the serve page: Node.js, npm or Chromium is missing (scripts/install-deps installs them)")
    return()
endif()
if(NOT EXISTS ${PACKAGES}/node_modules/puppeteer-core)
    execute_process(COMMAND ${npm} ci --no-audit --no-fund --loglevel=error WORKING_DIRECTORY ${PACKAGES}
                    RESULT_VARIABLE failed ERROR_VARIABLE message OUTPUT_QUIET)
    if(failed)
        string(STRIP "${message}" message)
        message(WARNING "no screenshots of the serve page: npm ci failed: ${message}")
        return()
    endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ENVIRONMENT} PAGE_TEST_PACKAGES=${PACKAGES} ${node} ${SCRIPT} ${FOLDER}
                RESULT_VARIABLE failed ERROR_VARIABLE message OUTPUT_QUIET)
if(failed)
    string(STRIP "${message}" message)
    message(WARNING "no screenshots of the serve page: ${message}")
endif()
