# cmake -DEF_ROOT=<checkout> -DWORK=<folder> -P CheckoutAnywhere.cmake
# Configures the checkout as seen from a folder named fuzz/tests (a symbolic link to it) and fails unless the
# components that gather their subfolders still compile their sources there.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/fuzz/tests")
file(CREATE_LINK "${EF_ROOT}" "${WORK}/fuzz/tests/emberfall" SYMBOLIC)
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${WORK}/fuzz/tests/emberfall" -B "${WORK}/build" -G Ninja
    -DEF_BUILD_TESTS=OFF -DEF_BUILD_BENCH=OFF
  RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "configuring under fuzz/tests failed:\n${_err}")
endif()
file(READ "${WORK}/build/build.ninja" _ninja)
# game/logic gathers its subfolders; its batches name the sources by their path from the checkout.
string(FIND "${_ninja}" "logic/unity/logic_game_logic_ai_0.cpp" _at)
if(_at EQUAL -1)
  message(FATAL_ERROR "game/logic compiles none of its sources when the checkout lies under fuzz/tests")
endif()
file(REMOVE_RECURSE "${WORK}")
