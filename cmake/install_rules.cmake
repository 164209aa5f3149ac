# What `cmake --install` puts where. On Linux: the programs into bin/, their manual pages into
# share/man/man1/, README.md, the changelog and the copyright notice into share/doc/download/.
# On Windows (the zip): the programs and an operator's README.txt side by side in one folder.
include(GNUInstallDirs)

# The one list of installed programs: download and libinfo everywhere, liftool and libsim where
# they are built (libsim on POSIX only). Everything below, the packages and their tests, follows
# this list.
set(DL_INSTALLED_PROGRAMS download libinfo)
foreach(program liftool libsim)
  if(TARGET ${program})
    list(APPEND DL_INSTALLED_PROGRAMS ${program})
  endif()
endforeach()

set(DL_MAN_PAGES "")
if(WIN32)
  install(TARGETS ${DL_INSTALLED_PROGRAMS} RUNTIME DESTINATION .)

  # README.txt names the programs this zip holds, a line each; with CR LF line ends, which every
  # Windows editor shows as lines (Notepad before Windows 10 shows nothing else).
  set(dl_about_download "updates the boards' firmware (download /? for the options)")
  set(dl_about_libinfo "surveys the library without writing to it (libinfo --help)")
  set(dl_about_liftool "lists, checks and builds LIF files (liftool --help)")
  set(DL_WINDOWS_PROGRAM_LINES "")
  foreach(program ${DL_INSTALLED_PROGRAMS})
    if(NOT DEFINED dl_about_${program})
      message(FATAL_ERROR "doc/windows/README.txt has no line for ${program}: add one here")
    endif()
    set(name "${program}.exe             ")
    string(SUBSTRING "${name}" 0 15 name)
    string(APPEND DL_WINDOWS_PROGRAM_LINES "  ${name}${dl_about_${program}}\n")
  endforeach()
  set(DL_WINDOWS_TITLE "download ${PROJECT_VERSION} for Windows")
  string(LENGTH "${DL_WINDOWS_TITLE}" length)
  string(REPEAT "=" ${length} DL_WINDOWS_TITLE_LINE)
  set(template ${PROJECT_SOURCE_DIR}/doc/windows/README.txt.in)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${template})
  file(READ ${template} text)
  string(CONFIGURE "${text}" text @ONLY)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${CMAKE_BINARY_DIR}/README.txt "${text}")
  install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
  set(DL_INSTALLED_DOCS README.txt)
  set(dl_doc_dir .)
  set(dl_bin_dir .)
else()
  install(TARGETS ${DL_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  include(${CMAKE_CURRENT_LIST_DIR}/man_pages.cmake)

  # The changelog compressed, as Debian keeps it.
  find_program(DL_GZIP gzip REQUIRED)
  set(changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -DGZIP=${DL_GZIP} -DIN=${PROJECT_SOURCE_DIR}/doc/changelog
            -DOUT=${changelog} -P ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/changelog ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
    COMMENT "Compressing the changelog"
    VERBATIM)
  add_custom_target(changelog ALL DEPENDS ${changelog})
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${changelog} ${PROJECT_SOURCE_DIR}/doc/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(DL_INSTALLED_DOCS README.md changelog.gz copyright)
  set(dl_doc_dir ${CMAKE_INSTALL_DOCDIR})
  set(dl_bin_dir ${CMAKE_INSTALL_BINDIR})
endif()

# What this tree installs where, for tests/packaging/check_packages.sh (paths below the prefix).
list(JOIN DL_INSTALLED_PROGRAMS " " dl_programs)
list(JOIN DL_MAN_PAGES " " dl_pages)
list(JOIN DL_INSTALLED_DOCS " " dl_docs)
file(WRITE ${CMAKE_BINARY_DIR}/install_facts.sh
  "# Written by CMake: what `cmake --install` of this tree puts where, below its prefix.\n"
  "DL_VERSION=${PROJECT_VERSION}\n"
  "DL_PROGRAMS=(${dl_programs})\n"
  "DL_BIN_DIR=${dl_bin_dir}\n"
  "DL_MAN_DIR=${CMAKE_INSTALL_MANDIR}\n"
  "DL_MAN_PAGES=(${dl_pages})\n"
  "DL_DOC_DIR=${dl_doc_dir}\n"
  "DL_DOCS=(${dl_docs})\n")
