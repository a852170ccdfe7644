# Cross-compiles for 64-bit Windows with Debian's mingw-w64, the compilers with POSIX threads
# (std::thread and std::mutex need them). Used by scripts/build-windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VARNEX_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VARNEX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARNEX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VARNEX_MINGW_TRIPLE}-windres)

# Libraries, headers and packages come from the mingw-w64 tree only (zlib from
# libz-mingw-w64-dev), never from the build machine's. The header-only CLI11 and nlohmann_json
# are the build machine's headers through cmake/mingw/; GoogleTest is given by its prefix.
set(CMAKE_FIND_ROOT_PATH /usr/${VARNEX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CLI11_DIR ${CMAKE_CURRENT_LIST_DIR}/mingw)
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/mingw)

# One executable with no DLL beside it: the C and C++ runtimes, winpthread and zlib linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(ZLIB_USE_STATIC_LIBS ON)

# Test programs are listed and run under Wine, when it is there.
find_program(VARNEX_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(VARNEX_WINE64 NAMES wine64)
if(VARNEX_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${VARNEX_WINE64})
endif()
