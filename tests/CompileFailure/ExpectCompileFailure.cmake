# Compiles SOURCE with COMPILER (-std=c++20, the library's headers in INCLUDE) once for each
# value of SCOPES, first with every case (-DCASES=3), which must compile, then without the last
# one (-DCASES=2), which must not, failing with MESSAGE. Run by CTest with cmake -P.
foreach(scope IN LISTS SCOPES)
  foreach(cases 3 2)
    execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${INCLUDE} -DSCOPE=${scope} -DCASES=${cases}
                            ${SOURCE}
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(cases EQUAL 3 AND NOT result EQUAL 0)
      message(FATAL_ERROR "the whole table (scope ${scope}) does not compile with ${COMPILER}:\n${output}")
    endif()
    if(cases EQUAL 2)
      if(result EQUAL 0)
        message(FATAL_ERROR "a table without its last case (scope ${scope}) compiles with ${COMPILER}")
      endif()
      string(FIND "${output}" "${MESSAGE}" found)
      if(found EQUAL -1)
        message(FATAL_ERROR "a table without its last case (scope ${scope}) fails with ${COMPILER} for another "
                            "reason than \"${MESSAGE}\":\n${output}")
      endif()
    endif()
  endforeach()
endforeach()
message(STATUS "${COMPILER}: every whole table compiles, and none without its last case does")
