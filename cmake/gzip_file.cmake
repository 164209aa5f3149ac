# cmake -DGZIP=... -DIN=file -DOUT=file.gz -P gzip_file.cmake
# Compresses IN into OUT as Debian keeps documents: gzip -9n, the smallest, without a name or
# time stamp inside, so the same file gives the same bytes.
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
execute_process(COMMAND "${GZIP}" -9n -c "${IN}" OUTPUT_FILE "${OUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "gzip failed on ${IN}")
endif()
