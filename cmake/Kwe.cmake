# kwe_library(NAME [UNITE] [DEPS ...]): one static library made of every .cpp of the calling
# folder and of its sub-folders (listed with CONFIGURE_DEPENDS, so a new file is picked up without
# touching this file). A library marked UNITE is compiled as a unity build when KWE_UNITY is on.
function(kwe_library name)
  cmake_parse_arguments(K "UNITE" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    set(_src ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${K_DEPS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(K_UNITE AND KWE_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
  endif()
endfunction()

# kwe_tests(NAME [SHARDS n] [TIMEOUT s] [DEPS ...]): one GoogleTest executable made of every .cpp
# of the calling tests/ folder and its sub-folders, registered with CTest as one test per shard
# (NAME, or NAME_1of<n> ... when sharded): every case of a shard runs in one process, through
# scripts/executer-tests.sh, which runs the failed cases again one by one so that the report names
# each of them. The test environment (offscreen platform, output folder for screenshots and PDFs)
# is set by tests/main.cpp.
function(kwe_tests name)
  cmake_parse_arguments(K "" "SHARDS;TIMEOUT" "DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    return()
  endif()
  if(NOT K_SHARDS)
    set(K_SHARDS 1)
  endif()
  if(NOT K_TIMEOUT)
    set(K_TIMEOUT 1500)
  endif()
  add_executable(${name} ${_src} ${CMAKE_SOURCE_DIR}/tests/main.cpp)
  target_link_libraries(${name} PRIVATE ${K_DEPS} kwe_testsupport GTest::gtest Qt6::Test)
  target_compile_definitions(${name} PRIVATE KWE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             KWE_TEST_OUTPUT="${CMAKE_BINARY_DIR}/test-output/${name}")
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${KWE_UNITY_TESTS})
  set(_runner ${CMAKE_SOURCE_DIR}/scripts/executer-tests.sh)
  if(K_SHARDS EQUAL 1)
    add_test(NAME ${name} COMMAND ${_runner} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${K_TIMEOUT})
  else()
    math(EXPR _last "${K_SHARDS} - 1")
    foreach(_i RANGE ${_last})
      math(EXPR _n "${_i} + 1")
      set(_t ${name}_${_n}of${K_SHARDS})
      add_test(NAME ${_t} COMMAND ${_runner} $<TARGET_FILE:${name}>)
      set_tests_properties(${_t} PROPERTIES TIMEOUT ${K_TIMEOUT}
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${K_SHARDS};GTEST_SHARD_INDEX=${_i}")
    endforeach()
  endif()
endfunction()
