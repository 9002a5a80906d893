add_executable(kaltemor-exif ${CMAKE_CURRENT_LIST_DIR}/kaltemor_exif.cpp)
target_link_libraries(kaltemor-exif PRIVATE kaltemor_core)
