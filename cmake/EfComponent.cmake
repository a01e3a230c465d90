# Helpers shared by every component's CMakeLists.txt.
#
# ef_component(NAME [RECURSE] [DIRS sub ...] [DEPS target ...] [PRIVATE_DEPS target ...])
#   One static library from the *.cpp files of the calling folder (and of the listed subfolders; with
#   RECURSE, of every subfolder except tests/, fuzz/ and folders that are components of their own).
#   Headers are found from the repository root, so code includes "code_shared/base/CBaseStream.h".
# ef_tests(NAME [TEST_PREFIX prefix] [DEPS target ...])
#   One GoogleTest executable NAME_tests from tests/*.cpp, registered with CTest as one entry per test suite
#   (the suite's name after the prefix, when one is given; ef_discover_suites). With NO_DISCOVERY the caller
#   registers its tests itself.
# ef_fuzz(NAME SOURCE file [DEPS target ...] [SECONDS n])
#   A fuzz target. With EF_LIBFUZZER it links libFuzzer; otherwise it links our plain driver, which runs
#   the target's own seeds and mutations of them for SECONDS (1 unless given; the slower readers take 2).
#   Registered with CTest as fuzz_NAME: a smoke run in every test run, as a second of mutations finds what
#   a broken reader lets through; the search itself is the libFuzzer build's, run for minutes.
# ef_bench(NAME SOURCES files ... [DEPS target ...])
#   A Google Benchmark program (not run by CTest).
#
# Libraries and test programs are compiled in unity batches: the sources of one folder, a few at a time,
# each batch one translation unit (EF_UNITY=OFF compiles every file alone). A file that cannot share a
# translation unit is marked before the call, with the reason beside it:
#   set_source_files_properties(X.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)  # why
# File-local names therefore have to be unique within their folder: no generic names in anonymous
# namespaces or as file-static functions.

set(EF_ROOT "${CMAKE_SOURCE_DIR}")

option(EF_UNITY "Compile the sources of each library and test program in batches" ON)
# Eight files a batch parse each header half as often as four (parsing is about half of a batch's compile): the
# sanitizer tree compiles in a tenth less time, and a change recompiles a batch of eight.
set(EF_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity batch")

# Sets OUT to the sources TARGET compiles: the batch files and the files that stay alone. A batch file
# includes its sources by their path from the repository root, never by an absolute path, so the batches of
# two clones are the same text and the compiler cache serves one clone with the other's objects.
function(_ef_unity_sources out target)
  set(_alone)
  set(_dirs)
  foreach(_s IN LISTS ARGN)
    get_source_file_property(_skip "${_s}" SKIP_UNITY_BUILD_INCLUSION)
    string(FIND "${_s}" "${EF_ROOT}/" _in_tree)
    string(FIND "${_s}" "${CMAKE_BINARY_DIR}/" _in_build)
    if(NOT EF_UNITY OR _skip OR NOT _in_tree EQUAL 0 OR _in_build EQUAL 0)
      list(APPEND _alone "${_s}")
      continue()
    endif()
    get_filename_component(_d "${_s}" DIRECTORY)
    file(RELATIVE_PATH _rel "${EF_ROOT}" "${_s}")
    string(MAKE_C_IDENTIFIER "${_d}" _key)
    list(APPEND _dirs "${_d}")
    list(APPEND _files_${_key} "${_rel}")
  endforeach()
  list(REMOVE_DUPLICATES _dirs)
  set(_batches)
  foreach(_d IN LISTS _dirs)
    # Batches are made per folder, so a file added in one folder moves only that folder's batches.
    string(MAKE_C_IDENTIFIER "${_d}" _key)
    file(RELATIVE_PATH _tag "${EF_ROOT}" "${_d}")
    string(MAKE_C_IDENTIFIER "${_tag}" _tag)
    set(_files ${_files_${_key}})
    list(SORT _files)
    list(LENGTH _files _n)
    if(_n LESS 2)
      list(TRANSFORM _files PREPEND "${EF_ROOT}/")
      list(APPEND _alone ${_files})
      continue()
    endif()
    # As many batches as the size asks, the files spread evenly over them.
    math(EXPR _nb "(${_n} + ${EF_UNITY_BATCH_SIZE} - 1) / ${EF_UNITY_BATCH_SIZE}")
    set(_i 0)
    set(_k 0)
    set(_text "")
    foreach(_f IN LISTS _files)
      string(APPEND _text "#include \"${_f}\"\n")
      math(EXPR _i "${_i} + 1")
      math(EXPR _next "(${_i} * ${_nb}) / ${_n}")
      if(NOT _next EQUAL _k OR _i EQUAL _n)
        set(_batch "${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${_tag}_${_k}.cpp")
        file(CONFIGURE OUTPUT "${_batch}" CONTENT "${_text}" @ONLY)
        list(APPEND _batches "${_batch}")
        set(_k ${_next})
        set(_text "")
      endif()
    endforeach()
  endforeach()
  if(_batches)
    # A source included by a batch counts as a header to GCC: anonymous types in its bases are fine. Clang
    # has no such warning, and no such option.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  set(${out} ${_batches} ${_alone} PARENT_SCOPE)
endfunction()

# The libraries of a tree with the tests share one precompiled header of the standard headers most of their
# units include: a unity batch of the sanitizer build spent about a second parsing them. The optimised tree
# (clang, no tests) compiles every unit without it, so a unit that leaves out a header it needs still fails
# to compile in CI.
option(EF_LIBRARY_PCH "Libraries share a precompiled header of the standard library" ${EF_BUILD_TESTS})
if(EF_LIBRARY_PCH AND NOT TARGET ef_library_pch)
  add_library(ef_library_pch OBJECT "${EF_ROOT}/cmake/Empty.cpp")
  target_link_libraries(ef_library_pch PRIVATE ef_paths)
  # With the paths of the checkout and of the build tree, for the libraries that are given some.
  target_precompile_headers(ef_library_pch PRIVATE
    <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream> <functional>
    <map> <memory> <set> <sstream> <string> <vector> <cmake/EfPaths.h>)
endif()

function(ef_component name)
  cmake_parse_arguments(A "RECURSE" "" "DIRS;DEPS;PRIVATE_DEPS" ${ARGN})
  if(A_RECURSE)
    # The folders are matched below the component's own folder: a checkout that lies under a folder named
    # tests or fuzz keeps its sources.
    file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
      "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    list(FILTER _srcs EXCLUDE REGEX "(^|/)(tests|fuzz)/")
    list(TRANSFORM _srcs PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/")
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
  add_library(${name} STATIC)
  _ef_unity_sources(_srcs ${name} ${_srcs})
  target_sources(${name} PRIVATE ${_srcs})
  if(EF_LIBRARY_PCH)
    target_precompile_headers(${name} REUSE_FROM ef_library_pch)
  endif()
  target_include_directories(${name} PUBLIC "${EF_ROOT}")
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
endfunction()

# The test programs' own sources compile without optimisation, in a third less time: nothing in them is
# measured, the code under test keeps the build's level, and the sanitizers check the same.
set(EF_TEST_OPTIMIZE -O0)
# In the sanitizer build they keep AddressSanitizer, which finds what the code under test does to memory,
# and leave out UndefinedBehaviorSanitizer's checks of their own assertions and fixtures, which took more
# than a third of their compile time. The libraries and programs under test keep both.
if(EF_SANITIZE)
  list(APPEND EF_TEST_OPTIMIZE -fno-sanitize=undefined,float-cast-overflow)
endif()
# Every test keeps the user's settings and documents folders inside the build tree, never under $HOME: the
# programs run directly get the variables from CTest, the test programs set them themselves
# (cmake/TestHome.cpp), since discovered tests take one environment entry only.
set(EF_TEST_HOME "${CMAKE_BINARY_DIR}/test-home")
set(EF_TEST_XDG "XDG_CONFIG_HOME=${EF_TEST_HOME}/config" "XDG_DATA_HOME=${EF_TEST_HOME}/data")

# One precompiled header for every test program: GoogleTest and the standard headers the tests share. It is
# compiled once, with the options every test program has, and reused by all of them. GoogleMock stays out
# while no test uses it: it would only make every test unit load a larger header.
if(EF_BUILD_TESTS AND NOT TARGET ef_test_pch)
  add_library(ef_test_pch OBJECT "${EF_ROOT}/cmake/Empty.cpp")
  # Compiled as the units of a program are (position-independent executable), or GCC refuses the header.
  set_target_properties(ef_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(ef_test_pch PRIVATE -fPIE ${EF_TEST_OPTIMIZE})
  target_link_libraries(ef_test_pch PRIVATE GTest::gtest ef_paths)
  # With the paths of the checkout and of the build tree (ef_tree_paths).
  target_precompile_headers(ef_test_pch PRIVATE
    <gtest/gtest.h> <string> <vector> <memory> <cstring> <cmath> <fstream> <filesystem> <cmake/EfPaths.h>)
endif()

# The paths of the checkout and of the build tree, found when a program runs (cmake/EfPaths.h).
if(NOT TARGET ef_paths)
  add_library(ef_paths STATIC "${EF_ROOT}/cmake/EfPaths.cpp")
  target_include_directories(ef_paths PUBLIC "${EF_ROOT}")
endif()

# ef_tree_paths(TARGET NAME path [NAME path ...])
#   Defines each NAME in TARGET's sources as the path, a file or folder of the build tree or of the checkout
#   (a generator expression such as $<TARGET_FILE:...> too), found when the program runs: the compile line
#   holds it relative to its tree only, so that a clone elsewhere compiles to the same compiler cache key.
#   The name stands for a const char*.
function(ef_tree_paths target)
  target_link_libraries(${target} PRIVATE ef_paths)
  # The precompiled headers hold the functions; the other targets are given them first. A second
  # forced include in front of the precompiled header would keep the compiler from using it.
  get_target_property(_pch ${target} PRECOMPILE_HEADERS_REUSE_FROM)
  if(NOT _pch OR CMAKE_DISABLE_PRECOMPILE_HEADERS)
    target_compile_options(${target} PRIVATE "SHELL:-include cmake/EfPaths.h")
  endif()
  set(_args ${ARGN})
  while(_args)
    list(POP_FRONT _args _name _path)
    # The build tree first: scripts/build puts it inside the checkout.
    string(FIND "${_path}" "${CMAKE_BINARY_DIR}/" _in_build)
    string(FIND "${_path}" "$<" _generated)
    string(FIND "${_path}/" "${EF_ROOT}/" _in_tree)
    if(_in_build EQUAL 0 OR _generated EQUAL 0)
      set(_call "EfPaths::Build(\"$<PATH:RELATIVE_PATH,${_path},${CMAKE_BINARY_DIR}>\")")
    elseif(_in_tree EQUAL 0)
      file(RELATIVE_PATH _rel "${EF_ROOT}" "${_path}")
      set(_call "EfPaths::Source(\"${_rel}\")")
    else()
      message(FATAL_ERROR "ef_tree_paths: ${_path} lies in neither the build tree nor the checkout")
    endif()
    target_compile_definitions(${target} PRIVATE "${_name}=${_call}")
  endwhile()
endfunction()

# A test program's settings and documents folders: inside the build tree (cmake/TestHome.cpp).
function(ef_test_home target)
  target_sources(${target} PRIVATE "${EF_ROOT}/cmake/TestHome.cpp")
  target_link_libraries(${target} PRIVATE ef_paths)
  set_source_files_properties("${EF_ROOT}/cmake/TestHome.cpp" TARGET_DIRECTORY ${target}
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

function(ef_tests name)
  if(NOT EF_BUILD_TESTS AND NOT TARGET GTest::gtest)
    return()
  endif()
  cmake_parse_arguments(A "NO_DISCOVERY" "TEST_PREFIX" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(NOT _srcs)
    return()
  endif()
  if(EF_BUILD_TESTS)
    add_executable(${name}_tests)
  else()
    # A tree without the tests (build/release) builds a unit-test program only when asked, at the tree's own
    # optimisation: the clang check runs base_tests so, the outcome checks the scenario driver's, and CTest
    # lists none of them.
    add_executable(${name}_tests EXCLUDE_FROM_ALL)
  endif()
  _ef_unity_sources(_srcs ${name}_tests ${_srcs})
  target_sources(${name}_tests PRIVATE ${_srcs})
  target_link_libraries(${name}_tests PRIVATE ${name} ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  ef_test_home(${name}_tests)
  if(NOT EF_BUILD_TESTS)
    return()
  endif()
  target_compile_options(${name}_tests PRIVATE ${EF_TEST_OPTIMIZE})
  target_precompile_headers(${name}_tests REUSE_FROM ef_test_pch)
  if(A_NO_DISCOVERY)
    return()
  endif()
  ef_discover_suites(${name}_tests PREFIX "${A_TEST_PREFIX}" WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    PROPERTIES LABELS ${name} ENVIRONMENT "EF_SOURCE_DIR=${EF_ROOT}")
endfunction()

# ef_discover_suites(TARGET [PREFIX p] [WORKING_DIRECTORY dir] [PROPERTIES name value ...])
#   Registers the GoogleTest program TARGET with CTest as one entry per test suite, named PREFIX and the
#   suite's name, listed when CTest starts (as gtest_discover_tests' PRE_TEST mode does): the program starts
#   once per suite (cmake/EfSuiteTests.cmake). The failing test is named in the entry's output. One test of a
#   suite runs alone by the program's --gtest_filter=Suite.Test.
function(ef_discover_suites target)
  cmake_parse_arguments(A "" "PREFIX;WORKING_DIRECTORY" "PROPERTIES" ${ARGN})
  if(NOT A_WORKING_DIRECTORY)
    set(A_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  set(_ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(_include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  set(_exe "$<TARGET_FILE:${target}>")
  file(GENERATE OUTPUT "${_include_file}" CONTENT
"if(EXISTS [==[${_exe}]==])
  if(NOT EXISTS [==[${_ctest_file}]==] OR
     NOT [==[${_ctest_file}]==] IS_NEWER_THAN [==[${_exe}]==] OR
     NOT [==[${_ctest_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include([==[${EF_ROOT}/cmake/EfSuiteTests.cmake]==])
    ef_suite_tests_write(EXECUTABLE [==[${_exe}]==] WORKING_DIRECTORY [==[${A_WORKING_DIRECTORY}]==]
      CTEST_FILE [==[${_ctest_file}]==] PREFIX [==[${A_PREFIX}]==] PROPERTIES [==[${A_PROPERTIES}]==])
  endif()
  include([==[${_ctest_file}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_include_file}")
endfunction()

# ef_fixed_test_programs(DIR)
#   Links every GoogleTest program of DIR and its subfolders as a position-dependent executable: a sanitizer
#   build's test program otherwise starts by applying millions of relocations, which costs more than most
#   of its tests. Called once the components are added. The game's own programs stay position-independent.
function(ef_fixed_test_programs dir)
  get_property(_targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t IN LISTS _targets)
    get_target_property(_type ${_t} TYPE)
    get_target_property(_libs ${_t} LINK_LIBRARIES)
    if(_type STREQUAL "EXECUTABLE" AND ("GTest::gtest" IN_LIST _libs OR "GTest::gtest_main" IN_LIST _libs))
      set_property(TARGET ${_t} APPEND PROPERTY LINK_OPTIONS -no-pie)
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(_d IN LISTS _subdirs)
    ef_fixed_test_programs("${_d}")
  endforeach()
endfunction()

function(ef_fuzz name)
  cmake_parse_arguments(A "" "SOURCE;SECONDS" "DEPS" ${ARGN})
  if(NOT A_SECONDS)
    set(A_SECONDS 1)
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
    # The harness and the replay driver are test code, compiled as the test programs' sources are; what they
    # feed keeps the build's optimisation and both sanitizers (a production source a target compiles in too).
    set_source_files_properties(${A_SOURCE} "${EF_ROOT}/cmake/FuzzDriver.cpp" PROPERTIES
      COMPILE_OPTIONS "${EF_TEST_OPTIMIZE}")
    add_test(NAME fuzz_${name} COMMAND fuzz_${name} --seconds ${A_SECONDS})
    # COST is in seconds, as CTest's own cost data: the fuzz runs are the longest tests and start first.
    math(EXPR _cost "${A_SECONDS} + 1")
    set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz TIMEOUT 120 COST ${_cost} ENVIRONMENT "${EF_TEST_XDG}")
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
