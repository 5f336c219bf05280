# Runs one batch of a unit test program for ctest (cmake/Tovina.cmake, TOVINA_TEST_BATCHES):
#   cmake -DPROGRAM=<test program> -DMARKER=<file> -P RunBatch.cmake
# with TOVINA_TEST_BATCH=i/n in the environment. The program runs with TEST_PREMATURE_EXIT_FILE
# naming MARKER (tests/support/TestMain.cpp): the file stands while the tests run and goes when
# the run is over. A program that ends inside a test, even with status 0 (a test that calls
# exit()), leaves it behind, and the batch fails naming that test: the tests after it never ran.
# A program that fails fails the batch with its own status. Its output is the batch's.
if(NOT PROGRAM OR NOT MARKER)
  message(FATAL_ERROR "RunBatch.cmake needs -DPROGRAM=<test program> -DMARKER=<file>")
endif()
file(REMOVE ${MARKER})
set(ENV{TEST_PREMATURE_EXIT_FILE} ${MARKER})
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE status)
if(EXISTS ${MARKER})
  file(READ ${MARKER} running)
  string(STRIP "${running}" running)
  file(REMOVE ${MARKER})
  message(FATAL_ERROR "the batch ended inside a test (${running}), with status ${status}: "
                      "the tests after it did not run")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the batch failed (status ${status})")
endif()
