# The Enhanced Metafile player, drawing through QPainter.
list(APPEND KPICTURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/emf_dib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/emf_player.cpp)
