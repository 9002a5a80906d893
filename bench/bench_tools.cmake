add_executable(bench_floor_read ${CMAKE_CURRENT_LIST_DIR}/floor_read.cpp)
