# marquell_write_test_suites(<program> <list file> <timeout> <skipped exit code>):
# writes into <list file> one CTest test for each test suite the GoogleTest
# <program> lists, labelled with the program's name (ctest -L <name> runs the
# program's suites). Included by the files marquell_test_suites makes.

function(marquell_write_test_suites program list_file timeout skipped_code)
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
  foreach(line IN LISTS lines)
    # A suite's line starts at the first column and ends with "." (and,
    # for a typed suite, a comment naming its type).
    if(line MATCHES "^[^ ]" AND line MATCHES "^([^ #]+)\\.( +#.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      string(APPEND script
        "add_test([==[${suite}]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${folder}]==]"
        " TIMEOUT ${timeout} SKIP_RETURN_CODE ${skipped_code} LABELS [==[${label}]==]"
        " ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;MARQUELL_SKIPPED_EXIT_CODE=${skipped_code}]==])\n")
      if(suite MATCHES "^DISABLED_")
        string(APPEND script "set_tests_properties([==[${suite}]==] PROPERTIES DISABLED TRUE)\n")
      endif()
    endif()
  endforeach()
  file(WRITE "${list_file}" "${script}")
endfunction()
