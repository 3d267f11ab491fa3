# cmake -DCHECK=<script> -DDIRS=<dir,...> -DREPOSITORY=<dir> -DFIXTURE=<file> -P ExpectLoops.cmake
#
# Runs the range-for check on DIRS and passes when it reports exactly the loops and references of
# FIXTURE whose first line is marked "// dangles" (none marked: the check must pass and report
# nothing).

cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND ${CMAKE_COMMAND} -DDIRS=${DIRS} -DREPOSITORY=${REPOSITORY} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

file(RELATIVE_PATH shown ${REPOSITORY} ${FIXTURE})
file(READ ${FIXTURE} text)
string(REGEX REPLACE "[][;\\\\]" " " text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(expected "")
set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(line MATCHES "// dangles$")
    list(APPEND expected "${shown}:${number}")
  endif()
endforeach()

string(REGEX MATCHALL "\n[ ]+[^\n ]+:[0-9]+:" reported "${output}")
list(TRANSFORM reported REPLACE "^\n[ ]+(.*):$" "\\1")
# Loops and references are reported apart: compare in the fixture's order.
list(SORT reported COMPARE NATURAL)

if(expected AND result EQUAL 0)
  message(FATAL_ERROR "the check passed, but the fixture's marked loops dangle:\n${output}")
endif()
if(NOT expected AND NOT result EQUAL 0)
  message(FATAL_ERROR "the check failed on loops that hold their lists:\n${output}")
endif()
if(NOT reported STREQUAL expected)
  string(REPLACE ";" "\n  " expected_text "${expected}")
  message(FATAL_ERROR "expected the check to name\n  ${expected_text}\nbut it said:\n${output}")
endif()
message(STATUS "the check named ${expected}")
