add_executable(rename_tests ${CMAKE_CURRENT_LIST_DIR}/rename_batch_test.cpp
                            ${CMAKE_CURRENT_LIST_DIR}/free_name_search_test.cpp)
target_link_libraries(rename_tests PRIVATE kaltemor_core kaltemor_test_helpers GTest::gtest_main)
target_compile_definitions(rename_tests PRIVATE KALTEMOR_TEST_DISK_DIR="${CMAKE_BINARY_DIR}")
include(GoogleTest)
gtest_discover_tests(rename_tests)
