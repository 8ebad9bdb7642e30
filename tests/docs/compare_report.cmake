# Runs PROGRAM in an empty environment (none of the harness's settings) and holds its standard output and exit status
# to the report a page shows (EXPECTED, STATUS). The times a report shows ("0.031 s") differ from run to run: any time
# on the page matches any time in the report.
execute_process(
  COMMAND env -i ${PROGRAM}
  OUTPUT_VARIABLE output
  RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
set(time_pattern "[0-9]+\\.[0-9][0-9][0-9] s")
string(REGEX REPLACE "${time_pattern}" "<time> s" output_without_times "${output}")
string(REGEX REPLACE "${time_pattern}" "<time> s" expected_without_times "${expected}")
if(NOT output_without_times STREQUAL expected_without_times)
  message(FATAL_ERROR "the report differs from the page's.\nThe page shows:\n${expected}\n"
    "The program printed:\n${output}")
endif()
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "the program exited with ${status}, the page says ${STATUS}")
endif()
message(STATUS "the report and status are the page's")
