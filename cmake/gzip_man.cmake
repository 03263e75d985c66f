# Compresses a manual page as Debian wants it: gzip -9 without a name or time stamp (-n), so
# the same page always gives the same bytes. Run with cmake -P, PAGE and OUTPUT set.
find_program(GZIP gzip)
if(NOT GZIP)
  message(FATAL_ERROR "gzip is needed to compress the manual pages")
endif()
execute_process(COMMAND "${GZIP}" -9 -n -c "${PAGE}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip failed on ${PAGE}")
endif()
