# Kills, full disks and races against the rename batch and the move beneath it.
include(GoogleTest)
add_executable(safety_tests
  ${CMAKE_CURRENT_LIST_DIR}/kill_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/disk_full_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/race_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stale_temporary_test.cpp)
target_link_libraries(safety_tests PRIVATE kaltemor_core kaltemor_test_helpers GTest::gtest_main)
target_compile_definitions(safety_tests PRIVATE KALTEMOR_TEST_DISK_DIR="${CMAKE_BINARY_DIR}")
gtest_discover_tests(safety_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "safety." PROPERTIES TIMEOUT 900)

# Replaces fsync for the whole program, so it gets a binary of its own.
add_executable(safety_sync_fault_tests ${CMAKE_CURRENT_LIST_DIR}/sync_fault_test.cpp)
target_link_libraries(safety_sync_fault_tests PRIVATE kaltemor_core kaltemor_test_helpers GTest::gtest_main ${CMAKE_DL_LIBS})
target_compile_definitions(safety_sync_fault_tests PRIVATE KALTEMOR_TEST_DISK_DIR="${CMAKE_BINARY_DIR}")
gtest_discover_tests(safety_sync_fault_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "safety_sync_fault.")

# The kills and races again where renames cannot refuse to replace.
add_executable(safety_link_fallback_tests
  ${CMAKE_CURRENT_LIST_DIR}/rename_refused.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kill_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/race_test.cpp)
target_link_libraries(safety_link_fallback_tests PRIVATE kaltemor_core kaltemor_test_helpers GTest::gtest_main)
target_compile_definitions(safety_link_fallback_tests PRIVATE KALTEMOR_TEST_DISK_DIR="${CMAKE_BINARY_DIR}")
gtest_discover_tests(safety_link_fallback_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "safety_link_fallback." PROPERTIES TIMEOUT 900)

# Replaces read, link and renameat2 for the whole program, so it gets a binary of its own.
add_executable(safety_source_change_tests ${CMAKE_CURRENT_LIST_DIR}/source_change_test.cpp)
target_link_libraries(safety_source_change_tests PRIVATE kaltemor_core kaltemor_test_helpers GTest::gtest_main ${CMAKE_DL_LIBS})
target_compile_definitions(safety_source_change_tests PRIVATE KALTEMOR_TEST_DISK_DIR="${CMAKE_BINARY_DIR}")
gtest_discover_tests(safety_source_change_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "safety_source_change.")

# Replaces syncfs, fsync, linkat and unlink for the whole program, so it gets a binary of its own.
add_executable(safety_group_moment_tests ${CMAKE_CURRENT_LIST_DIR}/group_moment_test.cpp)
target_link_libraries(safety_group_moment_tests PRIVATE kaltemor_core kaltemor_test_helpers GTest::gtest_main ${CMAKE_DL_LIBS})
target_compile_definitions(safety_group_moment_tests PRIVATE KALTEMOR_TEST_DISK_DIR="${CMAKE_BINARY_DIR}")
gtest_discover_tests(safety_group_moment_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "safety_group_moment." PROPERTIES TIMEOUT 900)
