# Picture loading: JPEG through libjpeg, BMP/ICO through Qt's readers, WMF
# through libwmf in the helper executable kaltemor-wmf.
list(APPEND KPICTURE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/jpeg_picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wmf_picture.cpp)

# The helper sits beside every executable that draws metafiles (the build
# folder's top, bin/ when installed). It runs under the program's limits and
# is built without sanitizers: their runtimes cannot live within a memory
# limit, and libwmf, whose faults the helper contains, is not instrumented.
pkg_check_modules(LIBWMF REQUIRED IMPORTED_TARGET libwmf)
add_executable(kaltemor-wmf
  ${CMAKE_CURRENT_LIST_DIR}/wmf_helper_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wmf_render.cpp)
set_target_properties(kaltemor-wmf PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra" LINK_OPTIONS "")
target_include_directories(kaltemor-wmf PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(kaltemor-wmf PRIVATE PkgConfig::LIBWMF)
# Whatever links the picture library gets the helper built too.
cmake_language(DEFER CALL add_dependencies kaltemor_picture kaltemor-wmf)
