# marquell_write_test_suites(<program> <list file> <timeout> <skipped exit code> <each test> <properties>):
# writes into <list file> one CTest test for each test suite the GoogleTest
# <program> lists (each test, when <each test> is true), labelled with the
# program's name (ctest -L <name> runs the program's tests), with the extra
# <properties> (written as they are). Included by the files
# marquell_test_suites makes.

function(marquell_write_test_suites program list_file timeout skipped_code each_test properties)
  get_filename_component(folder "${program}" DIRECTORY)
  get_filename_component(label "${program}" NAME)
  execute_process(COMMAND "${program}" --gtest_list_tests
                  WORKING_DIRECTORY "${folder}" TIMEOUT 60
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${program} failed (${result}):\n${output}${errors}")
  endif()
  string(REPLACE ";" "" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(script "")
  set(suite "")
  foreach(line IN LISTS lines)
    # A suite's line starts at the first column and ends with "." (and, for a
    # typed suite, a comment naming its type); its tests' lines follow,
    # indented (a parameterized test's with a comment naming its value).
    set(name "")
    if(line MATCHES "^([^ #]+)\\.( +#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(NOT each_test)
        set(name "${suite}")
        set(filter "${suite}.*")
      endif()
    elseif(each_test AND line MATCHES "^  +([^ #]+)( +#.*)?$")
      set(name "${suite}.${CMAKE_MATCH_1}")
      set(filter "${name}")
    endif()
    if(NOT name STREQUAL "")
      string(APPEND script
        "add_test([==[${name}]==] [==[${program}]==] [==[--gtest_filter=${filter}]==])\n"
        "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${folder}]==]"
        " TIMEOUT ${timeout} SKIP_RETURN_CODE ${skipped_code} LABELS [==[${label}]==]"
        " ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;MARQUELL_SKIPPED_EXIT_CODE=${skipped_code}]==]"
        "${properties})\n")
      if(name MATCHES "(^|\\.)DISABLED_")
        string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES DISABLED TRUE)\n")
      endif()
    endif()
  endforeach()
  file(WRITE "${list_file}" "${script}")
endfunction()
