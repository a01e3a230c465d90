# Helpers shared by every component's CMakeLists.txt.
#
# ef_component(NAME [RECURSE] [DIRS sub ...] [DEPS target ...] [PRIVATE_DEPS target ...])
#   One static library from the *.cpp files of the calling folder (and of the listed subfolders; with
#   RECURSE, of every subfolder except tests/, fuzz/ and folders that are components of their own).
#   Headers are found from the repository root, so code includes "code_shared/base/CBaseStream.h".
# ef_tests(NAME [DEPS target ...])
#   One GoogleTest executable NAME_tests from tests/*.cpp, registered with CTest.
# ef_fuzz(NAME SOURCE file [DEPS target ...] [SECONDS n])
#   A fuzz target. With EF_LIBFUZZER it links libFuzzer; otherwise it links our plain driver, which runs
#   the target's own seeds and mutations of them for a few seconds. Registered with CTest as fuzz_NAME.
# ef_bench(NAME SOURCES files ... [DEPS target ...])
#   A Google Benchmark program (not run by CTest).

set(EF_ROOT "${CMAKE_SOURCE_DIR}")

function(ef_component name)
  cmake_parse_arguments(A "RECURSE" "" "DIRS;DEPS;PRIVATE_DEPS" ${ARGN})
  if(A_RECURSE)
    file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    list(FILTER _srcs EXCLUDE REGEX "/(tests|fuzz)/")
  else()
    file(GLOB _srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  endif()
  foreach(_d IN LISTS A_DIRS)
    file(GLOB _more CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${_d}/*.cpp")
    list(APPEND _srcs ${_more})
  endforeach()
  if(NOT _srcs)
    set(_srcs "${EF_ROOT}/cmake/Empty.cpp")
  endif()
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC "${EF_ROOT}")
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

function(ef_tests name)
  if(NOT EF_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name}_tests ${_srcs})
  target_link_libraries(${name}_tests PRIVATE ${name} ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES LABELS ${name} ENVIRONMENT "EF_SOURCE_DIR=${EF_ROOT}")
endfunction()

function(ef_fuzz name)
  cmake_parse_arguments(A "" "SOURCE;SECONDS" "DEPS" ${ARGN})
  if(NOT A_SECONDS)
    set(A_SECONDS 3)
  endif()
  add_executable(fuzz_${name} ${A_SOURCE})
  target_link_libraries(fuzz_${name} PRIVATE ${A_DEPS})
  if(EF_LIBFUZZER)
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_compile_definitions(fuzz_${name} PRIVATE EF_LIBFUZZER=1)
    target_sources(fuzz_${name} PRIVATE "${EF_ROOT}/cmake/FuzzSeedsDump.cpp")
  else()
    target_sources(fuzz_${name} PRIVATE "${EF_ROOT}/cmake/FuzzDriver.cpp")
    add_test(NAME fuzz_${name} COMMAND fuzz_${name} --seconds ${A_SECONDS})
    set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz TIMEOUT 120)
  endif()
endfunction()

function(ef_bench name)
  if(NOT EF_BUILD_BENCH OR NOT TARGET benchmark::benchmark)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()
