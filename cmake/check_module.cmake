# Checks a freshly linked module against the rules the host relies on: no
# imported DLL, the two data exports by name, and no MMX or SSE instruction
# (the modules must run on any i686 processor). A module that breaks a rule
# is deleted, so that it can never ship, and the build fails.
#   cmake -DMODULE=<file.gau> -DOBJDUMP=<objdump> -P check_module.cmake

function(reject reason)
    file(REMOVE ${MODULE})
    message(FATAL_ERROR "${MODULE}: ${reason}")
endfunction()

execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
    reject("objdump cannot read it")
endif()
if(headers MATCHES "There is an import table")
    reject("it imports from another DLL")
endif()
if(NOT headers MATCHES "\\[ *0\\] +ImportTable\n" OR NOT headers MATCHES "\\[ *1\\] +Linkage\n")
    reject("it does not export ImportTable and Linkage by name")
endif()

execute_process(COMMAND ${OBJDUMP} -d ${MODULE} OUTPUT_VARIABLE code)
string(REGEX MATCH "[^\n]*%(xmm|mm)[0-9][^\n]*" vector_instruction "${code}")
if(vector_instruction)
    reject("it uses an MMX or SSE instruction: ${vector_instruction}")
endif()
