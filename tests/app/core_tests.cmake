include(GoogleTest)
add_executable(app_core_tests
  ${CMAKE_CURRENT_LIST_DIR}/listing_core_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/history_file_core_test.cpp)
target_link_libraries(app_core_tests PRIVATE kaltemor_test_helpers kaltemor_core GTest::gtest_main)
gtest_discover_tests(app_core_tests DISCOVERY_MODE PRE_TEST)

# Replaces readdir for the whole program, so it gets a binary of its own.
add_executable(listing_fault_core_tests ${CMAKE_CURRENT_LIST_DIR}/listing_fault_core_test.cpp)
target_link_libraries(listing_fault_core_tests PRIVATE kaltemor_test_helpers kaltemor_core GTest::gtest_main ${CMAKE_DL_LIBS})
gtest_discover_tests(listing_fault_core_tests DISCOVERY_MODE PRE_TEST)
