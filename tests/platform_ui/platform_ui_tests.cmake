# The real message boxes and the main window showing names with markup.
include(GoogleTest)
add_executable(platform_ui_tests ${CMAKE_SOURCE_DIR}/tests/app/window_test_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/markup_names_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/translation_test.cpp)
target_include_directories(platform_ui_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(platform_ui_tests PRIVATE kaltemor_ui kaltemor_test_helpers GTest::gtest Qt6::Test)
gtest_discover_tests(platform_ui_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "platform_ui."
  PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
