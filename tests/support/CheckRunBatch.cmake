# The batch runner's own check, a ctest test of every build: a batch of tests/support/probe, whose
# second test ends the process with status 0 when told to, must fail and name that test, counting
# only the tests that run (not the disabled one, not those a filter leaves out); the same batch
# run through without the early end must pass.
#   cmake -DPROBE=<batch_probe> -DRUNNER=<RunBatch.cmake> -DMARKER=<file> -P CheckRunBatch.cmake
set(ENV{TOVINA_TEST_BATCH} 1/1)
set(ENV{TOVINA_PROBE_END_EARLY} 1)
execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${PROBE} -DMARKER=${MARKER} -P ${RUNNER}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "a batch whose test ended the process passed:\n${out}${err}")
endif()
if(NOT err MATCHES "test 2 of 3, BatchProbe.MayEndItsProcess" OR out MATCHES "last probe test ran")
  message(FATAL_ERROR "the failed batch does not name the test that ended it:\n${out}${err}")
endif()
if(EXISTS ${MARKER})
  message(FATAL_ERROR "the runner left ${MARKER} behind")
endif()

set(ENV{GTEST_FILTER} "BatchProbe.*-BatchProbe.RunsFirst")
execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${PROBE} -DMARKER=${MARKER} -P ${RUNNER}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0 OR NOT err MATCHES "test 1 of 2, BatchProbe.MayEndItsProcess")
  message(FATAL_ERROR "a filtered batch does not count the tests the filter keeps:\n${out}${err}")
endif()
unset(ENV{GTEST_FILTER})

unset(ENV{TOVINA_PROBE_END_EARLY})
execute_process(COMMAND ${CMAKE_COMMAND} -DPROGRAM=${PROBE} -DMARKER=${MARKER} -P ${RUNNER}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "last probe test ran")
  message(FATAL_ERROR "a batch that ran whole failed (status ${status}):\n${out}${err}")
endif()
message(STATUS "an early end fails its batch and names the test; a whole run passes")
