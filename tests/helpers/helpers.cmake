# Shared test helpers: header-only recorder and temp folders, plus fixture builders.
file(GLOB KTEST_HELPER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(kaltemor_test_helpers STATIC ${KTEST_HELPER_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/dialog_recorder.h)
set_target_properties(kaltemor_test_helpers PROPERTIES LINKER_LANGUAGE CXX)
target_include_directories(kaltemor_test_helpers PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(kaltemor_test_helpers PUBLIC kaltemor_core GTest::gtest JPEG::JPEG)
