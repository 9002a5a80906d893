include(GoogleTest)

# One QApplication per test process.
add_library(kaltemor_windows_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/qt_test_main.cpp)
target_link_libraries(kaltemor_windows_test_main PUBLIC GTest::gtest Qt6::Widgets Qt6::Test)

add_executable(windows_tests
  ${CMAKE_CURRENT_LIST_DIR}/about_box_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup_dialog_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/version_block_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/viewer_test.cpp
  ${KALTEMOR_VERSION_DATA_SOURCE})
target_link_libraries(windows_tests PRIVATE kaltemor_ui kaltemor_test_helpers kaltemor_windows_test_main)
gtest_discover_tests(windows_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "windows."
  PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)

# The About box in executables without a usable version block.
add_executable(about_without_version_tests ${CMAKE_CURRENT_LIST_DIR}/about_failure_test.cpp)
target_compile_definitions(about_without_version_tests PRIVATE
  "EXPECTED_FAILURE=\"Assertion failure (About, 51 行)\"")

set(KALTEMOR_OTHER_TABLE_SOURCE ${CMAKE_BINARY_DIR}/generated/version_data_040904B0.cpp)
kaltemor_version_data(${KALTEMOR_OTHER_TABLE_SOURCE} "040904B0" FileVersion "${PROJECT_VERSION}")
add_executable(about_other_table_tests ${CMAKE_CURRENT_LIST_DIR}/about_failure_test.cpp
  ${KALTEMOR_OTHER_TABLE_SOURCE})
target_compile_definitions(about_other_table_tests PRIVATE
  "EXPECTED_FAILURE=\"Assertion failure (About, 53 行)\"")

foreach(target about_without_version_tests about_other_table_tests)
  target_link_libraries(${target} PRIVATE kaltemor_ui kaltemor_test_helpers kaltemor_windows_test_main)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${target}."
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endforeach()
