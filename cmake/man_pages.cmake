# Manual pages: doc/man/<program>.<section>.scd in scdoc's syntax. Each is made into a page at
# build time by scdoc, with the package and its version in its footer when its first line is the
# bare preamble (`download(1)`), and installed gzipped as man-db and Debian want them. A page added
# to doc/man is picked up at the next build. Without scdoc there are no pages (the packaging test
# then says which programs lack one).
find_program(DL_SCDOC scdoc)
find_program(DL_GZIP gzip REQUIRED)
file(GLOB dl_man_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/man/*.scd)
if(NOT DL_SCDOC)
  message(STATUS "scdoc not found: the manual pages are not built (apt-get install scdoc)")
  return()
endif()

# Rewritten only when the version changes, so that the pages are made again then.
set(dl_footer ${CMAKE_BINARY_DIR}/man/footer.txt)
file(CONFIGURE OUTPUT ${dl_footer} CONTENT "${PROJECT_NAME} ${PROJECT_VERSION}\n")

set(dl_man_outputs "")
foreach(source ${dl_man_sources})
  get_filename_component(page ${source} NAME_WLE)  # download.1
  if(NOT page MATCHES "^[A-Za-z0-9_-]+\\.([1-9])$")
    message(FATAL_ERROR "${source}: a manual page's source is named <program>.<section>.scd")
  endif()
  set(section ${CMAKE_MATCH_1})
  set(out ${CMAKE_BINARY_DIR}/man/${page})
  add_custom_command(OUTPUT ${out} ${out}.gz
    COMMAND ${CMAKE_COMMAND} -DSCDOC=${DL_SCDOC} -DGZIP=${DL_GZIP}
            "-DFOOTER=${PROJECT_NAME} ${PROJECT_VERSION}"
            -DSOURCE=${source} -DPAGE=${out} -P ${PROJECT_SOURCE_DIR}/cmake/scdoc_page.cmake
    DEPENDS ${source} ${dl_footer} ${PROJECT_SOURCE_DIR}/cmake/scdoc_page.cmake
            ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
    COMMENT "Manual page ${page}"
    VERBATIM)
  list(APPEND dl_man_outputs ${out}.gz)
  install(FILES ${out}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  list(APPEND DL_MAN_PAGES man${section}/${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${dl_man_outputs})
