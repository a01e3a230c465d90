# Run by CTest before the tests (the include file ef_discover_suites writes): lists a GoogleTest program's
# tests and writes one CTest entry per test suite into CTEST_FILE, each running the suite's tests in one
# start of the program. The program starts once per suite instead of once per test: a sanitizer build's
# start (loading, relocating, registering its globals, the leak check at its end) costs a fifth of a second,
# more than most of its tests.
#
# ef_suite_tests_write(EXECUTABLE file WORKING_DIRECTORY dir CTEST_FILE file [PREFIX p] [PROPERTIES ...])
function(ef_suite_tests_write)
  cmake_parse_arguments(A "" "EXECUTABLE;WORKING_DIRECTORY;CTEST_FILE;PREFIX" "PROPERTIES" ${ARGN})
  execute_process(COMMAND "${A_EXECUTABLE}" --gtest_list_tests WORKING_DIRECTORY "${A_WORKING_DIRECTORY}"
    TIMEOUT 60 OUTPUT_VARIABLE _listing ERROR_VARIABLE _errors RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "listing the tests of ${A_EXECUTABLE} failed (${_rc}):\n${_listing}${_errors}")
  endif()
  # Suites in the order the program lists them; a parameterised one as "Instance/Suite", a typed one as
  # "Suite/0". Disabled tests and suites are left out, as GoogleTest leaves them out of a run.
  string(REPLACE ";" "\\;" _listing "${_listing}")
  string(REPLACE "\n" ";" _lines "${_listing}")
  set(_suites)
  set(_suite "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(_suite "${CMAKE_MATCH_1}")
      if(_suite MATCHES "(^|/)DISABLED_")
        set(_suite "")
      endif()
    elseif(_line MATCHES "^  ([^ ]+)" AND NOT _suite STREQUAL "")
      # CTest reads this without the policies of a project: no IN_LIST.
      list(FIND _suites "${_suite}" _known)
      if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_" AND _known EQUAL -1)
        list(APPEND _suites "${_suite}")
      endif()
    endif()
  endforeach()
  # A suite whose every test was skipped is reported skipped: the run's summary then passed none and ends
  # with the skipped ones' list. A run with a failure or a sanitizer's report after the summary fails.
  string(CONCAT _skipped "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [0-9]+ tests?, listed below:\n"
    "(\\[  SKIPPED \\] [^\n]*\n)*(\n *YOU HAVE [0-9]+ DISABLED TESTS?\n)?\n*$")
  set(_text "")
  foreach(_s IN LISTS _suites)
    set(_name "${A_PREFIX}${_s}")
    string(APPEND _text "add_test([==[${_name}]==] [==[${A_EXECUTABLE}]==] [==[--gtest_filter=${_s}.*]==])\n"
      "set_tests_properties([==[${_name}]==] PROPERTIES WORKING_DIRECTORY [==[${A_WORKING_DIRECTORY}]==]"
      " SKIP_REGULAR_EXPRESSION [==[${_skipped}]==]")
    # The caller's properties, as name and value pairs.
    set(_props ${A_PROPERTIES})
    while(_props)
      list(POP_FRONT _props _key _value)
      string(APPEND _text " ${_key} [==[${_value}]==]")
    endwhile()
    string(APPEND _text ")\n")
  endforeach()
  file(WRITE "${A_CTEST_FILE}" "${_text}")
endfunction()
