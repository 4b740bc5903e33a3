# Every kind of scripts/new-gauge, made afresh at each configure into a
# scratch folder of its own under the build tree, build/scaffold/<kind>/, and
# built there as module new-gauge-<kind> into build/scaffold/dist: checked
# by gaugehost, held to the module-wide tests and its own, never shipped.
# A file is rewritten only when the scaffold writes it differently, so that
# an unchanged kind is not rebuilt.

set(SCAFFOLD_KINDS plate tape needle light)
set(SCAFFOLD_DIR ${CMAKE_BINARY_DIR}/scaffold)
set(SCAFFOLD_DIST_DIR ${SCAFFOLD_DIR}/dist)
set(SCAFFOLD_MODULES)
foreach(kind ${SCAFFOLD_KINDS})
    list(APPEND SCAFFOLD_MODULES new-gauge-${kind})
endforeach()

# make_scaffold_kinds(): writes build/scaffold/<kind>/gauges/new-gauge-<kind>.
function(make_scaffold_kinds)
    file(GLOB_RECURSE templates CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scripts/gauge-kinds/*)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scripts/new-gauge)
    foreach(kind ${SCAFFOLD_KINDS})
        set(module new-gauge-${kind})
        set(fresh ${SCAFFOLD_DIR}/fresh/${kind})
        file(REMOVE_RECURSE ${fresh})
        execute_process(COMMAND sh ${CMAKE_SOURCE_DIR}/scripts/new-gauge ${module} --kind ${kind} --root ${fresh}
                        RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE error)
        if(failed)
            message(FATAL_ERROR "scripts/new-gauge ${module} --kind ${kind} failed: ${error}")
        endif()
        set(folder ${SCAFFOLD_DIR}/${kind}/gauges/${module})
        file(GLOB_RECURSE written RELATIVE ${fresh}/gauges/${module} ${fresh}/gauges/${module}/*)
        file(GLOB_RECURSE kept RELATIVE ${folder} ${folder}/*)
        foreach(file ${kept})
            if(NOT file IN_LIST written)
                file(REMOVE ${folder}/${file})
            endif()
        endforeach()
        foreach(file ${written})
            configure_file(${fresh}/gauges/${module}/${file} ${folder}/${file} COPYONLY)
        endforeach()
    endforeach()
    file(REMOVE_RECURSE ${SCAFFOLD_DIR}/fresh)
endfunction()

# add_scaffold_kinds(): builds each kind's module, with its facts filed for
# the scaffold's module-wide test program rather than the shipped one.
function(add_scaffold_kinds)
    set(GAUGE_DIST_DIR ${SCAFFOLD_DIST_DIR})
    set(GAUGE_FACTS_SET SCAFFOLD_MODULES)
    foreach(kind ${SCAFFOLD_KINDS})
        add_subdirectory(${SCAFFOLD_DIR}/${kind}/gauges/new-gauge-${kind} ${CMAKE_BINARY_DIR}/scaffold-build/${kind})
    endforeach()
    write_module_facts(SCAFFOLD_MODULES ${CMAKE_BINARY_DIR}/module-facts/scaffold)
endfunction()
