list(APPEND KCORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/exif_catalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exif_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exif_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/user_comment.cpp)
