# dl_json: the JSON library libinfo writes its document with, Debian's header-only
# nlohmann-json3-dev (apt-get install nlohmann-json3-dev). libinfo cannot go without it: configure
# stops with the package's name when it is missing.
set(dl_json_missing "nlohmann/json 3.10 or later is not installed; libinfo writes its JSON \
document with it. Install Debian's package nlohmann-json3-dev (sudo apt-get install \
nlohmann-json3-dev), or scripts/run, which installs it.")
add_library(dl_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
  # The cross compiler must not search the build machine's /usr/include: the C library's headers
  # there would stand in for the target's own. The package's one directory is led in alone,
  # through a directory of the build tree that holds nothing else.
  find_path(DL_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH)
  if(NOT DL_JSON_INCLUDE_DIR)
    message(FATAL_ERROR "${dl_json_missing}")
  endif()
  set(dl_json_dir ${CMAKE_BINARY_DIR}/json-include)
  file(MAKE_DIRECTORY ${dl_json_dir})
  file(CREATE_LINK ${DL_JSON_INCLUDE_DIR}/nlohmann ${dl_json_dir}/nlohmann SYMBOLIC)
  target_include_directories(dl_json SYSTEM INTERFACE ${dl_json_dir})
else()
  find_package(nlohmann_json 3.10 QUIET)
  if(NOT nlohmann_json_FOUND)
    message(FATAL_ERROR "${dl_json_missing}")
  endif()
  target_link_libraries(dl_json INTERFACE nlohmann_json::nlohmann_json)
endif()
