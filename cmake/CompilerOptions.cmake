# Flags shared by every target of the project, carried by the interface target
# varnel_options.
add_library(varnel_options INTERFACE)

target_compile_options(varnel_options INTERFACE
  -Wall -Wextra
  $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-finput-charset=UTF-8 -fexec-charset=UTF-8>)

# The string types keep virtual operations but a non-virtual destructor (no string is
# ever deleted through a base pointer); clang warns wherever std::optional ends one.
target_compile_options(varnel_options INTERFACE
  $<$<COMPILE_LANG_AND_ID:CXX,Clang>:-Wno-delete-non-abstract-non-virtual-dtor>)

if(WIN32)
  # Unicode Win32 API, no min/max macros, Windows 7 and later.
  target_compile_definitions(varnel_options INTERFACE
    UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
  # The mingw runtime goes into the .exe: nothing needs to be copied beside it.
  target_link_options(varnel_options INTERFACE -static -static-libgcc -static-libstdc++)
endif()

if(VARNEL_SANITIZE)
  target_compile_options(varnel_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(varnel_options INTERFACE -fsanitize=address,undefined)
  # One check in one RapidJSON function that only clang reports; see the list.
  target_compile_options(varnel_options INTERFACE
    $<$<COMPILE_LANG_AND_ID:CXX,Clang>:-fsanitize-ignorelist=${PROJECT_SOURCE_DIR}/cmake/ubsan-ignorelist.txt>)
endif()
if(VARNEL_TSAN)
  target_compile_options(varnel_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(varnel_options INTERFACE -fsanitize=thread)
endif()

# Registers a program built for Windows to run under Wine in the tests.
set(VARNEL_WINE_RUN "${PROJECT_SOURCE_DIR}/scripts/wine-run.sh")
