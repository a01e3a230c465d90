# The main menu toured by the sample input script in fresh folders under WORK: the options' audio and video
# pages change the music volume and the view distance, and the last button ends the program. The frame
# bound is far beyond the tour, so a tour that does not quit runs into the test's time limit.
# cmake -DGAME=<program> -DDATA=<data folder> -DWORK=<scratch folder> -DSCRIPT=<input script> -P MenuTourRuns.cmake
include("${CMAKE_CURRENT_LIST_DIR}/GameRuns.cmake")
set(_settings "${WORK}/config/software/tessmark/brennockef/gamesettings.reg")

set(RUN_FRAMES 1000000)
run_game(--input-script "${SCRIPT}")
file(STRINGS "${_settings}" _music REGEX "^music_volume=")
file(STRINGS "${_settings}" _view REGEX "^view_distance=")
if(NOT _music STREQUAL "music_volume=4:00000000" OR NOT _view STREQUAL "view_distance=4:02000000")
  message(FATAL_ERROR "the tour's settings were not kept: ${_music}, ${_view}")
endif()
