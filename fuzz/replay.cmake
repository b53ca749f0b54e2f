# Replays every fuzz target's corpus (fuzz/corpus/<name>/) as a ctest test.
file(GLOB KELMO_REPLAY_SOURCES CONFIGURE_DEPENDS ${KELMO_SOURCE_DIR}/fuzz/fuzz_*.cpp)
foreach(src ${KELMO_REPLAY_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(replay_${name} ${src} ${KELMO_SOURCE_DIR}/fuzz/replay_main.cpp)
  target_link_libraries(replay_${name} PRIVATE kelmo_partfiles kelmo_formats kelmo_base)
  set_target_properties(replay_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME corpus_${name} COMMAND replay_${name} ${KELMO_SOURCE_DIR}/fuzz/corpus/${name})
endforeach()
