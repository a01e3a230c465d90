# Two headless runs of the game with documents folders of their own under WORK: the first leaves
# "interface.dat" there; a file put in its place between the runs (loading hint 7, one hint entry "probe"
# of 3 seconds) is read by the second run, which writes back what it read beside the buttons the screens
# registered.
# cmake -DGAME=<program> -DDATA=<data folder> -DWORK=<scratch folder> -P InterfaceStateRuns.cmake
include("${CMAKE_CURRENT_LIST_DIR}/GameRuns.cmake")

run_game()
file(GLOB_RECURSE _files "${WORK}/data/*interface.dat")
list(LENGTH _files _count)
if(NOT _count EQUAL 1)
  message(FATAL_ERROR "no interface.dat in the documents folder: ${_files}")
endif()
list(GET _files 0 _state)
file(READ "${_state}" _first HEX)
# Format 1, hint 0, then the buttons the screens registered, none of them hinted yet.
string(SUBSTRING "${_first}" 0 10 _head)
if(NOT _head STREQUAL "0100000000" OR NOT _first MATCHES "434d445f5374616e636550726f6e6500000000")
  message(FATAL_ERROR "the first run wrote ${_first}")
endif()

set(_probe "0107000000010000000500000070726f626500004040")
execute_process(COMMAND sh -c "printf '\\001\\007\\000\\000\\000\\001\\000\\000\\000\\005\\000\\000\\000probe\\000\\000\\100\\100' > '${_state}'")
file(READ "${_state}" _written HEX)
if(NOT _written STREQUAL _probe)
  message(FATAL_ERROR "the probe was not written: ${_written}")
endif()
run_game()
file(READ "${_state}" _second HEX)
# The probe's entry (name and its 3 seconds) among the registered ones, and the loading hint 7.
string(SUBSTRING "${_second}" 0 10 _head)
if(NOT _head STREQUAL "0107000000" OR NOT _second MATCHES "0500000070726f626500004040")
  message(FATAL_ERROR "the second run did not keep what it read: ${_second}")
endif()
