# kwe_library(NAME DIR [DEPS ...]): one static library made of every .cpp of DIR
# (listed with CONFIGURE_DEPENDS, so a new file is picked up without touching this file).
function(kwe_library name)
  cmake_parse_arguments(K "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    set(_src ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${K_DEPS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# kwe_tests(NAME DIR [DEPS ...] [ENV ...] [PROPS ...]): one GoogleTest executable made of every
# .cpp of tests/DIR, each TEST registered with CTest.
function(kwe_tests name)
  cmake_parse_arguments(K "" "" "DEPS;ENV;PROPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src} ${CMAKE_SOURCE_DIR}/tests/main.cpp)
  target_link_libraries(${name} PRIVATE ${K_DEPS} kwe_testsupport GTest::gtest Qt6::Test)
  target_compile_definitions(${name} PRIVATE KWE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             KWE_TEST_OUTPUT="${CMAKE_BINARY_DIR}/test-output/${name}")
  include(GoogleTest)
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/runtime;LANG=C.UTF-8;KWE_TEST_OUTPUT_DIR=${CMAKE_BINARY_DIR}/test-output/${name};${K_ENV}"
               TIMEOUT 120 ${K_PROPS}
    DISCOVERY_TIMEOUT 60)
endfunction()
