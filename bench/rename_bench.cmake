add_executable(bench_rename ${CMAKE_CURRENT_LIST_DIR}/bench_rename.cpp)
target_link_libraries(bench_rename PRIVATE kaltemor_core)
