# kwe_library(NAME DIR [DEPS ...]): one static library made of every .cpp of DIR
# (listed with CONFIGURE_DEPENDS, so a new file is picked up without touching this file).
function(kwe_library name)
  cmake_parse_arguments(K "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    set(_src ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${K_DEPS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# kwe_tests(NAME [DEPS ...] [PROPS ...]): one GoogleTest executable made of every .cpp of the
# calling tests/ folder, each TEST registered with CTest. The test environment (offscreen platform,
# output folder for screenshots and PDFs) is set by tests/main.cpp, not through CTest, whose
# ENVIRONMENT lists do not survive test discovery.
function(kwe_tests name)
  cmake_parse_arguments(K "" "" "DEPS;PROPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src} ${CMAKE_SOURCE_DIR}/tests/main.cpp)
  target_link_libraries(${name} PRIVATE ${K_DEPS} kwe_testsupport GTest::gtest Qt6::Test)
  target_compile_definitions(${name} PRIVATE KWE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             KWE_TEST_OUTPUT="${CMAKE_BINARY_DIR}/test-output/${name}")
  include(GoogleTest)
  gtest_discover_tests(${name} PROPERTIES TIMEOUT 120 ${K_PROPS} DISCOVERY_TIMEOUT 60)
endfunction()
