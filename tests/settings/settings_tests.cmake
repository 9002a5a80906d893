include(GoogleTest)
add_executable(settings_core_tests
  ${CMAKE_CURRENT_LIST_DIR}/inifile_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_file_test.cpp)
target_link_libraries(settings_core_tests PRIVATE kaltemor_test_helpers kaltemor_core GTest::gtest_main)
gtest_discover_tests(settings_core_tests DISCOVERY_MODE PRE_TEST)
