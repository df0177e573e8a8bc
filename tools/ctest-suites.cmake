# Writes the CTest entries of a GoogleTest program, one per test suite, from its
# --gtest_list_tests (run after every link of the program):
#   cmake -D TEST_EXECUTABLE=... -D CTEST_FILE=... -D TIMEOUT=... -P tools/ctest-suites.cmake
# Each entry runs the suite's tests in one process ("Suite" or "Prefix/Suite");
# its output names every test that failed.
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result})")
endif()
get_filename_component(directory "${TEST_EXECUTABLE}" DIRECTORY)
string(REPLACE "\n" ";" lines "${listing}")
set(content "# Written by tools/ctest-suites.cmake from ${TEST_EXECUTABLE}\n")
foreach(line IN LISTS lines)
  # A suite's line starts at the first column and ends its name with a dot
  # (typed suites add "  # TypeParam = ..."); its tests' lines are indented.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND content
      "add_test([==[${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES TIMEOUT ${TIMEOUT} WORKING_DIRECTORY [==[${directory}]==])\n")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}.new" "${content}")
file(RENAME "${CTEST_FILE}.new" "${CTEST_FILE}")
