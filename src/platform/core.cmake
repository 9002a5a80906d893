list(APPEND KCORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/folder_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/messages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paths.cpp)
list(APPEND KUI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ui_metrics.cpp)
