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
  if(WIN32)
    # Cross-built: the whole executable is one test, run under Wine (the emulator of the
    # toolchain file); listing its cases first would start Wine once more for nothing.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "WINEDEBUG=-all" TIMEOUT 600)
    return()
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endfunction()

# velmor_test_as_normal_user(TARGET): the test executable TARGET once more, whole, as a normal
# user when the tests run as root (testing/run_as_normal_user.sh); skipped otherwise.
function(velmor_test_as_normal_user target)
  add_test(NAME ${target}_as_normal_user
           COMMAND bash ${CMAKE_SOURCE_DIR}/testing/run_as_normal_user.sh $<TARGET_FILE:${target}>)
  set_tests_properties(${target}_as_normal_user PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
