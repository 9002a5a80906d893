add_executable(exif_tests
  ${CMAKE_CURRENT_LIST_DIR}/exif_catalogue_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exif_corpus_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exif_reader_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exif_tool_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_comment_test.cpp)
target_link_libraries(exif_tests PRIVATE kaltemor_core kaltemor_test_helpers GTest::gtest_main)
target_compile_definitions(exif_tests PRIVATE
  KALTEMOR_CORPUS_DIR="${CMAKE_SOURCE_DIR}/../shared/corpus"
  KALTEMOR_EXIF_TOOL="$<TARGET_FILE:kaltemor-exif>")
add_dependencies(exif_tests kaltemor-exif)
include(GoogleTest)
gtest_discover_tests(exif_tests)
