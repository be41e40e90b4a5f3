# velmor_test(NAME SOURCES a.cpp b.cpp LIBS lib... [OWN_MAIN])
# One test executable per folder; each GoogleTest case becomes a CTest test, discovered when
# the tests run (discovery at build time would run without the offscreen platform).
# OWN_MAIN: the sources bring their own main (for instance one that creates a QApplication).
function(velmor_test name)
  cmake_parse_arguments(T "OWN_MAIN" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # Tests send and read for their set-up and check what they mean to check; the program's own
  # code keeps every warning about a result left unread.
  target_compile_options(${name} PRIVATE -Wno-unused-result)
  if(T_OWN_MAIN)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endfunction()
