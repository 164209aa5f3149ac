# dl_json: the JSON library libinfo writes its document with, Debian's header-only
# nlohmann-json3-dev (apt-get install nlohmann-json3-dev).
add_library(dl_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
  # The cross compiler must not search the build machine's /usr/include: the C library's headers
  # there would stand in for the target's own. The package's one directory is led in alone,
  # through a directory of the build tree that holds nothing else.
  find_path(DL_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH
            NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  set(dl_json_dir ${CMAKE_BINARY_DIR}/json-include)
  file(MAKE_DIRECTORY ${dl_json_dir})
  file(CREATE_LINK ${DL_JSON_INCLUDE_DIR}/nlohmann ${dl_json_dir}/nlohmann SYMBOLIC)
  target_include_directories(dl_json SYSTEM INTERFACE ${dl_json_dir})
else()
  find_package(nlohmann_json 3.10 REQUIRED)
  target_link_libraries(dl_json INTERFACE nlohmann_json::nlohmann_json)
endif()
