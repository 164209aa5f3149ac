# The packages, made with CPack (`cpack` in a build tree; scripts/package makes both):
#   Linux:   the Debian package download_<version>_<arch>.deb, from the install rules;
#   Windows: the zip download-<version>-win64.zip of the mingw-w64 build.
# Both land in <build tree>/packages. The version is the one in project() at the top.
set(DL_PACKAGE_MAINTAINER "download maintainers <maintainers@download.invalid>"
    CACHE STRING "Who answers for the Debian package: its Maintainer field and the changelog's")

set(CPACK_PACKAGE_NAME download)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${DL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware update of a modular tape library over RS-232")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# Programs without their debugging symbols, and directories rwxr-xr-x whatever the umask.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME download-${PROJECT_VERSION}-win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends: what dpkg-shlibdeps finds the programs need (the C and C++ runtime libraries).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The long description; CPack puts the summary above it and indents it as Debian wants.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[download updates the firmware of a modular tape library's boards (main,
display, picker and up to six drive sleds) over the library's RS-232
service port, from a LIF file or from image files of the boards' own. It
checks that library and image belong together, writes images and identity
values, reports every command, keeps a log file on request and ends with
an exit code a script can trust.

libinfo reads what a library holds (serial number, identity, every
board's versions and personalities, and which boards a LIF would change)
without writing to it. liftool lists and builds LIF files; libsim serves a
simulated library on a pseudo-terminal for rehearsing an update without
hardware.]=])
endif()

include(CPack)
