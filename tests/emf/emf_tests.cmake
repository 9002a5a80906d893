add_executable(emf_tests
  ${CMAKE_CURRENT_LIST_DIR}/emf_builder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/emf_player_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/emf_test_main.cpp)
target_link_libraries(emf_tests PRIVATE kaltemor_picture kaltemor_test_helpers GTest::gtest)
include(GoogleTest)
gtest_discover_tests(emf_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
