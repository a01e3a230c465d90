# Shared by the scripts that run the game program headless in folders of their own under WORK: checks the
# variables, makes fresh settings (a 1280 x 720 display), documents and home folders, and gives run_game(),
# which fails the script when the game does not end with 0.
foreach(_var GAME DATA WORK)
  if(NOT ${_var})
    message(FATAL_ERROR "${_var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/config" "${WORK}/data" "${WORK}/home")
# The display every program test runs at: 1280 x 720, as the launcher would store it.
file(WRITE "${WORK}/config/software/tessmark/brennockef/display.reg" "resolution_w=4:00050000\nresolution_h=4:d0020000\n")

# Further arguments go to the game; RUN_FRAMES (default 30) bounds the run.
function(run_game)
  if(NOT RUN_FRAMES)
    set(RUN_FRAMES 30)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "HOME=${WORK}/home" "XDG_CONFIG_HOME=${WORK}/config" "XDG_DATA_HOME=${WORK}/data"
            "${GAME}" --headless --frames ${RUN_FRAMES} --data "${DATA}" ${ARGN}
    RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "the game ended with ${_result}:\n${_out}\n${_err}")
  endif()
endfunction()
