# Runs PROGRAM in an empty environment (none of the harness's settings) and holds its standard output and exit status
# to the report a page shows (EXPECTED, STATUS).
execute_process(
  COMMAND env -i ${PROGRAM}
  OUTPUT_VARIABLE output
  RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "the report differs from the page's.\nThe page shows:\n${expected}\n"
    "The program printed:\n${output}")
endif()
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "the program exited with ${status}, the page says ${STATUS}")
endif()
message(STATUS "the report and status are the page's")
