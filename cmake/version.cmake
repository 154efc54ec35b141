# The program's version, read from the one place it is kept: OwnBuild in app/build_number.h
# (build M × 1000 + f, written "M.fff"). The version resource, the release's file names and its
# product page fragment all take it from here, so no second copy of the number can drift.
#
# Out: QUILLMERE_BUILD (the number), QUILLMERE_VERSION ("M.fff"), QUILLMERE_VERSION_MAJOR and
#      QUILLMERE_VERSION_MINOR (M and f, the first two fields of the Windows file version).
file(STRINGS ${PROJECT_SOURCE_DIR}/app/build_number.h _quillmere_own_build
  REGEX "^inline constexpr int OwnBuild = [0-9]+")
if(NOT _quillmere_own_build MATCHES "OwnBuild = ([0-9]+)")
  message(FATAL_ERROR "app/build_number.h: no 'inline constexpr int OwnBuild = N;' line")
endif()
set(QUILLMERE_BUILD ${CMAKE_MATCH_1})
math(EXPR QUILLMERE_VERSION_MAJOR "${QUILLMERE_BUILD} / 1000")
math(EXPR QUILLMERE_VERSION_MINOR "${QUILLMERE_BUILD} % 1000")
# "%d.%03d", as the program writes it (formatBuild).
set(_quillmere_fraction "00${QUILLMERE_VERSION_MINOR}")
string(LENGTH "${_quillmere_fraction}" _quillmere_length)
math(EXPR _quillmere_start "${_quillmere_length} - 3")
string(SUBSTRING "${_quillmere_fraction}" ${_quillmere_start} 3 _quillmere_fraction)
set(QUILLMERE_VERSION "${QUILLMERE_VERSION_MAJOR}.${_quillmere_fraction}")

# A changed number reconfigures; scripts/release reads the version from this file of the build.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/build_number.h)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/quillmere-version.txt
  CONTENT "@QUILLMERE_VERSION@ @QUILLMERE_BUILD@\n" @ONLY)
