# What makes each Windows program (download.exe, libinfo.exe, liftool.exe) one of its system:
#   - wmain as its entry (-municode): the command line arrives in UTF-16, so that any file name
#     reaches the program whole;
#   - a version resource (FileVersion and ProductVersion from project(), shown on the Details tab of
#     the file's Properties) and an application manifest (the Windows versions it is made for, so
#     that the platform line names the Windows it runs on; run as the user who starts it; long
#     paths), both compiled in by windres.
# Included once the programs' targets exist; a build for another system skips it.
if(NOT WIN32)
  return()
endif()
enable_language(RC)

# The numbers of the fixed version fields: major, minor, patch and tweak, 0 where project() gives
# none.
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    set(DL_RC_VERSION_${part} 0)
  else()
    set(DL_RC_VERSION_${part} ${PROJECT_VERSION_${part}})
  endif()
endforeach()
set(DL_RC_VERSION_NUMBERS
    "${DL_RC_VERSION_MAJOR},${DL_RC_VERSION_MINOR},${DL_RC_VERSION_PATCH},${DL_RC_VERSION_TWEAK}")
set(DL_RC_VERSION_DOTTED
    "${DL_RC_VERSION_MAJOR}.${DL_RC_VERSION_MINOR}.${DL_RC_VERSION_PATCH}.${DL_RC_VERSION_TWEAK}")

set(dl_rc_description_download "Firmware update of a tape library's boards over RS-232")
set(dl_rc_description_libinfo "Read-only survey of a tape library's boards")
set(dl_rc_description_liftool "Lists and builds LIF files")

foreach(program download libinfo liftool)
  if(NOT TARGET ${program})
    continue()
  endif()
  set(DL_RC_PROGRAM ${program})
  set(DL_RC_DESCRIPTION "${dl_rc_description_${program}}")
  set(dir ${CMAKE_BINARY_DIR}/windows_resources)
  set(DL_RC_MANIFEST ${dir}/${program}.exe.manifest)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/program.manifest.in ${DL_RC_MANIFEST} @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/program.rc.in ${dir}/${program}.rc @ONLY)
  target_sources(${program} PRIVATE ${dir}/${program}.rc)
  # windres does not see the manifest as a dependency of the .rc that names it.
  set_source_files_properties(${dir}/${program}.rc PROPERTIES OBJECT_DEPENDS ${DL_RC_MANIFEST})
  if(MINGW)
    target_link_options(${program} PRIVATE -municode)
  endif()
endforeach()
