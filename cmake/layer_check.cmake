# Every build first checks that no include goes up the layers, after proving on a planted tree
# that the check finds one. The libraries depend on it, so nothing compiles past a violation.
add_custom_target(quillmere_layer_check ALL
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR}/tests/fixtures/layers -DEXPECT_UPWARD=1
          -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
  COMMENT "Checking that every include goes down the layers"
  VERBATIM)
