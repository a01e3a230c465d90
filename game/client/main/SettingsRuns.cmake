# Two headless runs of the game with settings, documents and home folders of their own under WORK:
#   1. the first run leaves its settings file under XDG_CONFIG_HOME and writes nothing under HOME;
#   2. a value changed in that file between the runs is read by the second run (it writes back what it read).
# cmake -DGAME=<program> -DDATA=<data folder> -DWORK=<scratch folder> -P SettingsRuns.cmake
include("${CMAKE_CURRENT_LIST_DIR}/GameRuns.cmake")
set(_settings "${WORK}/config/software/tessmark/brennockef/gamesettings.reg")

run_game()
if(NOT EXISTS "${_settings}")
  message(FATAL_ERROR "no settings file at ${_settings}")
endif()
file(GLOB_RECURSE _in_home LIST_DIRECTORIES true "${WORK}/home/*")
if(_in_home)
  message(FATAL_ERROR "the run wrote under HOME: ${_in_home}")
endif()

# Music volume 37 (a little-endian DWORD) in place of whatever the first run stored.
file(STRINGS "${_settings}" _lines)
set(_text "")
set(_found FALSE)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^music_volume=")
    set(_line "music_volume=4:25000000")
    set(_found TRUE)
  endif()
  string(APPEND _text "${_line}\n")
endforeach()
if(NOT _found)
  message(FATAL_ERROR "the settings file holds no music_volume:\n${_text}")
endif()
file(WRITE "${_settings}" "${_text}")

run_game()
file(STRINGS "${_settings}" _after REGEX "^music_volume=")
if(NOT _after STREQUAL "music_volume=4:25000000")
  message(FATAL_ERROR "the second run did not keep the value it read: ${_after}")
endif()
file(GLOB_RECURSE _in_home LIST_DIRECTORIES true "${WORK}/home/*")
if(_in_home)
  message(FATAL_ERROR "the second run wrote under HOME: ${_in_home}")
endif()
