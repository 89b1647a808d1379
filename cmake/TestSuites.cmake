# marquell_test_suites(<target> TIMEOUT <seconds> [EACH_TEST] [PROPERTIES <name> <value>...]):
# one CTest test for each test suite of the GoogleTest program <target>, named
# after the suite and running the suite's tests in one process (a process of
# its own for each test would cost most of the run in starting processes),
# labelled <target>; with EACH_TEST, one for each test instead (for the
# programs whose tests are long and independent, so CTest runs them side by
# side). PROPERTIES are set on each. The tests are listed when CTest runs,
# once for each build of the program.
#
# A suite whose tests were all skipped counts as skipped: the programs with
# tests/common/TestMain.cpp exit with MARQUELL_SKIPPED_EXIT_CODE then.

set(MARQUELL_SKIPPED_EXIT_CODE 77)
set(marquell_test_suites_script ${CMAKE_CURRENT_LIST_DIR}/TestSuitesList.cmake)

# Every test of the run requires this fixture, whose cleanup, the test
# programs_left_running (tests/run/programs_left_running_test.sh), CTest runs
# after all of them: it fails naming the programs of the build folder still
# running (a test that started one and did not end it) and ends them.
set(MARQUELL_TEST_RUN_FIXTURE marquell_test_run)

# marquell_tests_require_test_run(): the tests added so far in the current
# directory require the fixture (the test suites of marquell_test_suites
# require it themselves).
function(marquell_tests_require_test_run)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} FIXTURES_CLEANUP cleanup)
    if(NOT cleanup STREQUAL MARQUELL_TEST_RUN_FIXTURE)
      set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${MARQUELL_TEST_RUN_FIXTURE})
    endif()
  endforeach()
endfunction()

function(marquell_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "EACH_TEST" "TIMEOUT" "PROPERTIES")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  set(each_test FALSE)
  if(ARG_EACH_TEST)
    set(each_test TRUE)
  endif()
  set(properties " FIXTURES_REQUIRED [==[${MARQUELL_TEST_RUN_FIXTURE}]==]")
  foreach(value IN LISTS ARG_PROPERTIES)
    string(APPEND properties " [==[${value}]==]")
  endforeach()
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(program [==[$<TARGET_FILE:${target}>]==])
set(list_file [==[${list_file}]==])
if(EXISTS \"\${program}\")
  if(NOT EXISTS \"\${list_file}\" OR NOT \"\${list_file}\" IS_NEWER_THAN \"\${program}\"
     OR NOT \"\${list_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\"
     OR NOT \"\${list_file}\" IS_NEWER_THAN [==[${marquell_test_suites_script}]==])
    include([==[${marquell_test_suites_script}]==])
    marquell_write_test_suites(\"\${program}\" \"\${list_file}\" ${ARG_TIMEOUT} ${MARQUELL_SKIPPED_EXIT_CODE} ${each_test}
                               [===[${properties}]===])
  endif()
  include(\"\${list_file}\")
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
