add_executable(kaltemor-exif ${CMAKE_CURRENT_LIST_DIR}/kaltemor_exif.cpp)
target_link_libraries(kaltemor-exif PRIVATE kaltemor_core)
# The tool is run once per folder scan: keep its start-up to the C library alone.
target_link_options(kaltemor-exif PRIVATE -static-libstdc++ -static-libgcc)
