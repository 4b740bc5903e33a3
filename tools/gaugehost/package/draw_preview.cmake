# Draws one module's preview with gaugehost under Wine. A module that cannot
# be drawn yet (one being built, say) gets a warning, not a failed build;
# `make dist` still insists on every preview.
#   cmake -DWINE_RUN=<wine-run> -DPREFIX=<prefix> -DPROGRAM=<gaugehost.exe> -DPNG=<file>
#         -DARGUMENTS=<command;module;options...> -P draw_preview.cmake
file(REMOVE ${PNG})
execute_process(COMMAND ${WINE_RUN} ${PREFIX} ${PROGRAM} ${ARGUMENTS}
                RESULT_VARIABLE failed ERROR_VARIABLE message OUTPUT_QUIET)
if(failed)
    string(STRIP "${message}" message)
    message(WARNING "no preview ${PNG}: ${message}")
endif()
