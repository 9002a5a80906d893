# Kills, full disks and races against the rename batch and the move beneath it.
file(GLOB KSAFETY_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(safety_tests ${KSAFETY_TEST_SOURCES})
target_link_libraries(safety_tests PRIVATE kaltemor_core kaltemor_test_helpers GTest::gtest_main)
target_compile_definitions(safety_tests PRIVATE KALTEMOR_TEST_DISK_DIR="${CMAKE_BINARY_DIR}")
include(GoogleTest)
gtest_discover_tests(safety_tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)
