# One static library per folder. Sources are picked up by glob so that adding a class is adding
# its two files; the folder's CMakeLists.txt only names the library and what it links.
function(tovina_library name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LINKS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT srcs)
    # An empty folder still yields a library so that others may link it.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "namespace { [[maybe_unused]] int tovina_empty_library; }\n")
    endif()
    set(srcs ${stub})
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} Threads::Threads)
endfunction()

# One GoogleTest executable per test folder, labelled with the folder's name.
# COST starts a folder's tests first in a parallel run without timing data of its own (a fresh
# build folder, as in CI): long whole-program tests that start last make the run's long tail.
function(tovina_test_folder label)
  cmake_parse_arguments(ARG "" "TIMEOUT;COST;BATCHES" "LINKS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${label}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${label}_tests ${srcs})
  target_link_libraries(${label}_tests PRIVATE tovina_test_support ${ARG_LINKS} GTest::gtest GTest::gmock)
  # In the checked builds the tests' own code (assertion macros, fixtures) is compiled at -O0:
  # the sanitizers' instrumentation of it took most of those builds' time (at -O2, and still
  # 1.6 times as long at -O1, eight files side by side), and the code under test keeps the build's
  # level. A precompiled header of the test framework was slower still side by side (it is read
  # whole by each compiler). GCC's flow analysis takes the standard library's regex states for
  # uninitialised; that warning is left to the other builds.
  if(TOVINA_SANITIZE OR TOVINA_TSAN)
    target_compile_options(${label}_tests PRIVATE -O0 -Wno-maybe-uninitialized)
  endif()
  # Test files are compiled eight to a unit: the test framework's and our headers are then parsed
  # once for eight files, which took most of a test file's compile time. A file named in
  # `tovina_tests_apart` (tests/CMakeLists.txt) is compiled on its own.
  # GCC takes a test's anonymous-namespace fixture in such a unit for one of a header and warns
  # of its tests' linkage; each file still keeps its own. Clang has no such warning (nor flag).
  set_target_properties(${label}_tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${label}_tests PRIVATE -Wno-subobject-linkage)
  endif()
  foreach(src ${srcs})
    get_filename_component(stem ${src} NAME_WE)
    if(stem IN_LIST tovina_tests_apart)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  # A folder whose tests run whole programs (the sample generator) may ask for more than ctest's
  # default limit, which a sanitizer build on a busy machine can pass.
  set(properties LABELS ${label})
  if(ARG_TIMEOUT)
    list(APPEND properties TIMEOUT ${ARG_TIMEOUT})
  endif()
  if(ARG_COST)
    list(APPEND properties COST ${ARG_COST})
  endif()
  # With TOVINA_TEST_BATCHES a folder that names BATCHES runs as that many ctest tests, each a
  # process running every n-th of its tests (tests/support/TestMain.cpp); the others, and every
  # folder without it, run one process per test. A batch runs through tests/support/RunBatch.cmake,
  # which fails it when the program ended inside a test and so left the rest of the batch unrun.
  if(TOVINA_TEST_BATCHES AND ARG_BATCHES)
    foreach(index RANGE 1 ${ARG_BATCHES})
      set(name ${label}_tests.batch${index}of${ARG_BATCHES})
      add_test(NAME ${name}
               COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${label}_tests>
                       -DMARKER=${CMAKE_CURRENT_BINARY_DIR}/${name}.running
                       -P ${PROJECT_SOURCE_DIR}/tests/support/RunBatch.cmake)
      set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT 900
                           ENVIRONMENT "TOVINA_TEST_BATCH=${index}/${ARG_BATCHES}")
    endforeach()
    return()
  endif()
  gtest_discover_tests(${label}_tests PROPERTIES ${properties} DISCOVERY_TIMEOUT 120)
endfunction()
