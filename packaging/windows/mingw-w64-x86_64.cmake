# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, which
# std::thread and Qt need). The libraries built by scripts/build-windows.sh sit in one prefix,
# given as SPONSORENLAUF_WINDOWS_PREFIX (cache variable or environment).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
set(CMAKE_AR ${_mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_mingw}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT SPONSORENLAUF_WINDOWS_PREFIX AND DEFINED ENV{SPONSORENLAUF_WINDOWS_PREFIX})
    set(SPONSORENLAUF_WINDOWS_PREFIX "$ENV{SPONSORENLAUF_WINDOWS_PREFIX}")
endif()
# try_compile() projects see the toolchain file but not the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SPONSORENLAUF_WINDOWS_PREFIX)

# The prefix comes first: MinGW's own folder holds a zlib of its own.
set(CMAKE_FIND_ROOT_PATH)
if(SPONSORENLAUF_WINDOWS_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH "${SPONSORENLAUF_WINDOWS_PREFIX}" "${SPONSORENLAUF_WINDOWS_PREFIX}/qt6")
    list(APPEND CMAKE_PREFIX_PATH "${SPONSORENLAUF_WINDOWS_PREFIX}" "${SPONSORENLAUF_WINDOWS_PREFIX}/qt6")
    # pkg-config must see the Windows libraries' .pc files only, never the host's.
    set(ENV{PKG_CONFIG_LIBDIR} "${SPONSORENLAUF_WINDOWS_PREFIX}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs and tests run under Wine when CTest or a custom command starts them.
find_program(SPONSORENLAUF_WINE NAMES wine64 wine)
if(SPONSORENLAUF_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${SPONSORENLAUF_WINE})
endif()
