# The main window under the offscreen platform, one QApplication for all.
include(GoogleTest)
file(GLOB KWINDOW_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_window_test.cpp)
add_executable(main_window_tests ${CMAKE_CURRENT_LIST_DIR}/window_test_main.cpp ${KWINDOW_TEST_SOURCES})
target_include_directories(main_window_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(main_window_tests PRIVATE kaltemor_ui kaltemor_test_helpers GTest::gtest Qt6::Test)
gtest_discover_tests(main_window_tests DISCOVERY_MODE PRE_TEST
  PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)

# Replaces readdir for the whole program, so it gets a binary of its own.
add_executable(main_window_fault_tests ${CMAKE_CURRENT_LIST_DIR}/window_test_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_listing_fault_test.cpp)
target_include_directories(main_window_fault_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(main_window_fault_tests PRIVATE kaltemor_ui kaltemor_test_helpers GTest::gtest Qt6::Test
  ${CMAKE_DL_LIBS})
gtest_discover_tests(main_window_fault_tests DISCOVERY_MODE PRE_TEST
  PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
