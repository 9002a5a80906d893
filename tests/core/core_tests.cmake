add_executable(core_tests ${CMAKE_CURRENT_LIST_DIR}/messages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paths_test.cpp)
target_link_libraries(core_tests PRIVATE kaltemor_core kaltemor_test_helpers GTest::gtest_main)
include(GoogleTest)
gtest_discover_tests(core_tests)
