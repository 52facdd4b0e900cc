# How the parts of the suite are built.  A part is a folder: its sources are
# every *.cpp in it, its tests every *_test.cpp, which go into one GoogleTest
# executable instead.

# A test that runs programs finds each one's path in <PROGRAM>_BIN; the
# programs are built before it.
function(run_programs test)
  foreach(prog ${ARGN})
    string(TOUPPER ${prog} PROG)
    target_compile_definitions(${test} PRIVATE ${PROG}_BIN="$<TARGET_FILE:${prog}>")
    add_dependencies(${test} ${prog})
  endforeach()
endfunction()

# suite_library(<library> TEST <test executable> LINK <libraries>...
#               [TEST_LINK <libraries>...] [RUNS <programs>...])
# The folder's sources but main.cpp and help.cpp (a program's own) as a
# static library linking LINK, and its tests as TEST, linking the library
# and TEST_LINK; the tests find the example data in EXAMPLES_DIR and each
# program in RUNS in <PROGRAM>_BIN.
function(suite_library lib)
  cmake_parse_arguments(PART "" "TEST" "LINK;TEST_LINK;RUNS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "(_test|/main|/help)\\.cpp$")
  add_library(${lib} STATIC ${sources})
  target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${lib} PUBLIC ${PART_LINK})

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  add_executable(${PART_TEST} ${tests})
  target_link_libraries(${PART_TEST} ${lib} ${PART_TEST_LINK} testutil GTest::gtest_main)
  target_compile_definitions(${PART_TEST} PRIVATE EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
  run_programs(${PART_TEST} ${PART_RUNS})
  gtest_discover_tests(${PART_TEST})
endfunction()

# suite_program(<program> LIBRARY <library> LINK <libraries>...
#               [TEST_LINK <libraries>...] [RUNS <other programs>...])
# A program: its operations as <library> (suite_library, with the tests
# <program>_test, which run the program and RUNS), and the program itself,
# a thin main.cpp and its help.cpp over that library.
function(suite_program prog)
  cmake_parse_arguments(PROGRAM "" "LIBRARY" "LINK;TEST_LINK;RUNS" ${ARGN})
  suite_library(${PROGRAM_LIBRARY} TEST ${prog}_test LINK ${PROGRAM_LINK} TEST_LINK ${PROGRAM_TEST_LINK}
                RUNS ${prog} ${PROGRAM_RUNS})
  add_executable(${prog} main.cpp help.cpp)
  target_link_libraries(${prog} ${PROGRAM_LIBRARY})
endfunction()
