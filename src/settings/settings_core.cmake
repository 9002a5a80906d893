list(APPEND KCORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/inifile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/settings_file.cpp)
