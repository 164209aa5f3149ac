# cmake -DSCDOC=... -DGZIP=... -DFOOTER="download x.y.z" -DSOURCE=page.1.scd -DPAGE=out/page.1
#   -P scdoc_page.cmake
# Makes one manual page through scdoc into PAGE, and PAGE.gz beside it. A page whose first line
# is the bare preamble (`download(1)`) gets FOOTER, the package and its version, in its footer;
# a page that sets its own footer keeps it.
file(READ "${SOURCE}" text)
if(text MATCHES "^([A-Za-z0-9_-]+\\([1-9]\\))[ \t]*\n")
  string(LENGTH "${CMAKE_MATCH_0}" length)
  string(SUBSTRING "${text}" ${length} -1 rest)
  set(text "${CMAKE_MATCH_1} \"${FOOTER}\" \"General Commands Manual\"\n${rest}")
endif()
file(WRITE "${PAGE}.scd" "${text}")
execute_process(COMMAND "${SCDOC}" INPUT_FILE "${PAGE}.scd" OUTPUT_FILE "${PAGE}"
                ERROR_VARIABLE error RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${PAGE}")
  message(FATAL_ERROR "scdoc refused ${SOURCE}: ${error}")
endif()
set(IN "${PAGE}")
set(OUT "${PAGE}.gz")
include("${CMAKE_CURRENT_LIST_DIR}/gzip_file.cmake")
