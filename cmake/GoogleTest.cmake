# GoogleTest is built from Debian's googletest sources, so the native build and both
# mingw builds use the same code and flags.
set(VARNEL_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest source folder")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory("${VARNEL_GTEST_SRC}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
foreach(_t gtest gtest_main gmock)
  if(TARGET ${_t})
    target_link_libraries(${_t} PRIVATE varnel_options)
    target_compile_options(${_t} PRIVATE -w)
  endif()
endforeach()
include(GoogleTest)
