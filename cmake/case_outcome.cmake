# For the test scripts that run one case after another in a cmake of its own:
# case_outcome(<name> <exit status> <output> <wanted text> <YES if it must fail>)
# counts the case in the caller's `failures`, with a line naming it, unless
# its output holds the wanted text (spaces and line breaks read as one space)
# and it failed or succeeded as it must.
function(case_outcome name status output wanted should_fail)
    string(REGEX REPLACE "[ \n]+" " " said "${output}")
    string(REGEX REPLACE "[ \n]+" " " wanted "${wanted}")
    string(FIND "${said}" "${wanted}" found)
    if(found EQUAL -1 OR (should_fail AND status EQUAL 0) OR (NOT should_fail AND NOT status EQUAL 0))
        message("${name}: wanted \"${wanted}\" (exit ${status}), got: ${said}")
        math(EXPR counted "${failures} + 1")
        set(failures ${counted} PARENT_SCOPE)
    endif()
endfunction()

# cases_done(<scratch folder> <what failed> <what passed>): removes the
# cases' folder and ends the script, failing when a case failed.
function(cases_done scratch failed passed)
    file(REMOVE_RECURSE ${scratch})
    if(failures)
        message(FATAL_ERROR "${failures} ${failed}")
    endif()
    message("${passed}")
endfunction()
