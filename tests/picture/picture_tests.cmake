add_executable(picture_tests
  ${CMAKE_CURRENT_LIST_DIR}/jpeg_picture_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_load_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_fixtures.cpp)
target_link_libraries(picture_tests PRIVATE kaltemor_picture kaltemor_test_helpers GTest::gtest_main)
target_compile_definitions(picture_tests PRIVATE KALTEMOR_CORPUS_DIR="${CMAKE_SOURCE_DIR}/../shared/corpus")
include(GoogleTest)
gtest_discover_tests(picture_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
