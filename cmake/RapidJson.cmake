# RapidJSON is header-only and comes from the host's rapidjson-dev. The mingw builds must
# not see the host's whole include folder, so they get a folder of their own that holds
# only a link to RapidJSON's headers.
find_path(VARNEL_RAPIDJSON_DIR rapidjson/rapidjson.h
  PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)

add_library(rapidjson INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(_rj_dir "${CMAKE_BINARY_DIR}/rapidjson-include")
  file(MAKE_DIRECTORY "${_rj_dir}")
  file(CREATE_LINK "${VARNEL_RAPIDJSON_DIR}/rapidjson" "${_rj_dir}/rapidjson" SYMBOLIC)
  target_include_directories(rapidjson SYSTEM INTERFACE "${_rj_dir}")
else()
  target_include_directories(rapidjson SYSTEM INTERFACE "${VARNEL_RAPIDJSON_DIR}")
endif()
