list(APPEND KUI_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/setup_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup_dialog.h)
