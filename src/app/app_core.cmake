list(APPEND KCORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/history_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listing.cpp)
