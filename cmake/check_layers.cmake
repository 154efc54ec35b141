# Fails when a source file includes a header from a layer above its own.
#
#   cmake -DROOT=<tree> -P cmake/check_layers.cmake              checks a tree
#   cmake -DROOT=<tree> -DEXPECT_UPWARD=1 -P ...                 a planted tree that must fail
#
# The layers, lowest first: a file may include headers of its own layer and of those below
# it. Generated headers ("quillmere/...") and system headers are not layers.
set(QUILLMERE_LAYERS platform core https wallet vault paymail site plugin app)

if(NOT ROOT)
  message(FATAL_ERROR "check_layers: no ROOT given")
endif()

set(upward "")
list(LENGTH QUILLMERE_LAYERS layer_count)
set(index 0)
foreach(layer IN LISTS QUILLMERE_LAYERS)
  file(GLOB sources "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp" "${ROOT}/${layer}/*.h.in")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "\"([A-Za-z0-9_]+)/([^\"]*)\"" _ "${line}")
      list(FIND QUILLMERE_LAYERS "${CMAKE_MATCH_1}" included)
      if(included GREATER index)
        file(RELATIVE_PATH shown "${ROOT}" "${source}")
        list(APPEND upward "${shown} (${layer}) includes ${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
      endif()
    endforeach()
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()

if(EXPECT_UPWARD)
  if(NOT upward)
    message(FATAL_ERROR "check_layers: the planted upward include in ${ROOT} was not found")
  endif()
elseif(upward)
  list(JOIN upward "\n  " shown)
  string(REPLACE ";" " -> " order "${QUILLMERE_LAYERS}")
  message(FATAL_ERROR "an include goes up the layers (${order}):\n  ${shown}")
endif()
