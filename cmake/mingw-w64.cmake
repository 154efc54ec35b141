# Cross-build for 64-bit Windows with MinGW-w64 (Debian's posix-thread variant), against the
# static dependencies that scripts/windows-deps builds. Every program is linked -static so that
# no MinGW runtime DLL is needed at run time; CTest runs them under Wine through scripts/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLMERE_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILLMERE_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLMERE_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLMERE_MINGW_HOST}-windres)

# The dependency prefix: given on the command line, else the one scripts/windows-deps builds for
# the packages installed now. The environment carries it into CMake's try-compile projects.
if(NOT QUILLMERE_WINDOWS_DEPS AND DEFINED ENV{QUILLMERE_WINDOWS_DEPS})
  set(QUILLMERE_WINDOWS_DEPS $ENV{QUILLMERE_WINDOWS_DEPS})
endif()
if(NOT QUILLMERE_WINDOWS_DEPS)
  execute_process(
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows-deps --print-prefix
    OUTPUT_VARIABLE QUILLMERE_WINDOWS_DEPS OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _quillmere_deps_result)
  if(NOT _quillmere_deps_result EQUAL 0)
    message(FATAL_ERROR "scripts/windows-deps --print-prefix failed")
  endif()
endif()
set(ENV{QUILLMERE_WINDOWS_DEPS} ${QUILLMERE_WINDOWS_DEPS})
set(QUILLMERE_WINDOWS_DEPS ${QUILLMERE_WINDOWS_DEPS} CACHE PATH "Prefix of the Windows dependencies")

# Only the cross sysroot and the dependency prefix: the host's /usr/include would break the
# build, and the host's libraries cannot link.
set(CMAKE_FIND_ROOT_PATH /usr/${QUILLMERE_MINGW_HOST} ${QUILLMERE_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config (which FindCURL asks first) must describe the prefix's libraries, not the host's.
set(ENV{PKG_CONFIG_LIBDIR} ${QUILLMERE_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(OPENSSL_USE_STATIC_LIBS TRUE)
set(CURL_USE_STATIC_LIBS TRUE)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
