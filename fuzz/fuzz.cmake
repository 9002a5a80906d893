# libFuzzer targets: one per fuzz_*.cpp, linked against the picture library
# (which brings the core). Built only with -DKALTEMOR_FUZZ=ON and clang.
file(GLOB KFUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fuzz_*.cpp)
set(KFUZZ_TARGETS)
foreach(source IN LISTS KFUZZ_SOURCES)
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(${name} PRIVATE kaltemor_picture)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  list(APPEND KFUZZ_TARGETS ${name})
endforeach()
add_custom_target(fuzzers DEPENDS ${KFUZZ_TARGETS})
