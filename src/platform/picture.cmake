# Picture loading: JPEG through libjpeg, BMP/ICO through Qt's readers, WMF through libwmf.
pkg_check_modules(LIBWMF REQUIRED IMPORTED_TARGET libwmf)
list(APPEND KPICTURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg_picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wmf_picture.cpp)
list(APPEND KPICTURE_LIBS PkgConfig::LIBWMF)
