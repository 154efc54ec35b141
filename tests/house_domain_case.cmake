# Configures the project with a house domain in capitals and checks that the program's build
# values and the plugin both carry it in lower case.
#
# cmake -DSOURCE=<project> -DBUILD=<scratch folder> -DCOMPILER=<c++> -DGENERATOR=<generator>
#       -P house_domain_case.cmake

file(REMOVE_RECURSE "${BUILD}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BUILD}" -G "${GENERATOR}"
          "-DCMAKE_CXX_COMPILER=${COMPILER}" -DQUILLMERE_BUILD_TESTS=OFF
          -DQUILLMERE_BUILD_BENCHMARKS=OFF -DQUILLMERE_HOUSE_DOMAIN=Kivo.Example
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configure failed:\n${output}")
endif()

function(expect_text file text)
  file(READ "${BUILD}/${file}" content)
  string(FIND "${content}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} lacks ${text}:\n${content}")
  endif()
endfunction()

expect_text(generated/quillmere/build_config.h [[HouseDomain = "kivo.example";]])
expect_text(generated/plugin/quillmere.php [[@kivo\.example$/]])
file(REMOVE_RECURSE "${BUILD}")
