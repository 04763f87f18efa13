# The precompiled headers (cmake/Precompile*.h) are built once for all the libraries (with the Qt
# Widgets headers for those that show windows) and once for all the test programs, each by a small
# target of its own that the others take it from (REUSE_FROM):
# every library and test program would otherwise build the same one again, some ten seconds each.
# clang takes a precompiled header whatever further macros a unit defines, but refuses it when a
# macro it holds has another value there: the builders define only the macros every user defines
# alike (Qt Test's per-folder QT_TESTCASE_BUILDDIR and QT_TESTCASE_SOURCEDIR are left out).
# In the sanitized build, the test programs' and benchmarks' own units are compiled lighter: without
# line tables (a sanitizer's report still names their functions), without the undefined-behaviour
# checks (those of every member access and pointer step alone made up a quarter of such a unit's
# compile time at -O0), and without AddressSanitizer's guard zones around their own stack variables
# and globals (a sixth of what remained); their reads and writes of the heap are still checked, each
# by a call into the sanitizer's runtime rather than inline code (an eighth of such a unit's compile
# time; these units do little of a run's work).
# The libraries, where the code under test lies, keep every check and their line tables; a null
# pointer followed in a test still stops it, as AddressSanitizer's fault.
function(kwe_unites_allegees cible)
  if(KWE_SANITIZE)
    target_compile_options(${cible} PRIVATE -g0 -fno-sanitize=undefined,float-cast-overflow
                                            "SHELL:-mllvm -asan-stack=0" "SHELL:-mllvm -asan-globals=0"
                                            "SHELL:-mllvm -asan-instrumentation-with-call-threshold=0")
  endif()
endfunction()

function(kwe_precompile_partage cible)
  if(TARGET ${cible})
    return()
  endif()
  add_library(${cible} STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${cible} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(${cible} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(cible STREQUAL "kwe_precompile_bibliotheques_optimisees")
    target_compile_options(${cible} PRIVATE -O1)
  endif()
  if(cible STREQUAL "kwe_precompile_bibliotheques_fenetres")
    target_link_libraries(${cible} PRIVATE Qt6::Widgets)
    target_precompile_headers(${cible} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/PrecompileFenetres.h)
  elseif(cible STREQUAL "kwe_precompile_tests")
    kwe_unites_allegees(${cible})
    target_link_libraries(${cible} PRIVATE Qt6::Widgets GTest::gtest)
    target_include_directories(${cible} PRIVATE $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${cible} PRIVATE QT_TESTLIB_LIB)
    target_precompile_headers(${cible} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/PrecompileTests.h)
  else()
    target_link_libraries(${cible} PRIVATE Qt6::Core)
    target_precompile_headers(${cible} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/PrecompileBibliotheques.h)
  endif()
endfunction()

# kwe_library(NAME [UNITE] [DOSSIERS ...] [EXCLURE ...] [DEPS ...]): one static library made of
# every .cpp of the calling folder and of its sub-folders (listed with CONFIGURE_DEPENDS, so a new
# file is picked up without touching this file); with DOSSIERS, of those sub-folders only; the
# sub-folders named in EXCLURE are left to another library of the folder. A library marked UNITE
# is compiled as a unity build when KWE_UNITY is on.
function(kwe_library name)
  cmake_parse_arguments(K "UNITE" "" "DEPS;DOSSIERS;EXCLURE" ${ARGN})
  if(K_DOSSIERS)
    set(_src)
    foreach(_d ${K_DOSSIERS})
      file(GLOB_RECURSE _s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${_d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${_d}/*.h)
      list(APPEND _src ${_s})
    endforeach()
  else()
    file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  foreach(_d ${K_EXCLURE})
    list(FILTER _src EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${_d}/")
  endforeach()
  if(NOT _src)
    set(_src ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${K_DEPS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # Thirty-two files per unit rather than CMake's eight, for the same reason as the test programs'
  # (the headers compiled again in every unit): the files of a library that share a unit must give
  # their file-local names different spellings.
  if(K_UNITE AND KWE_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 32)
  endif()
  # The libraries named in KWE_BIBLIOTHEQUES_OPTIMISEES (the sanitized build's data path, which
  # every statement of every test crosses) are optimized a little: at -O0 the address sanitizer
  # checks every load and store of every local, and these libraries then take a good part of the
  # tests' time. Their precompiled header is built with the same level (clang refuses one built
  # with another, __OPTIMIZE__ differing).
  # A library that shows windows (Qt Widgets among its dependencies, directly or through a library
  # of the project) takes the precompiled header that holds the Widgets headers too: about an
  # eighth of such a unit's compile time.
  set(_fenetres OFF)
  foreach(_d ${K_DEPS})
    if(_d STREQUAL "Qt6::Widgets")
      set(_fenetres ON)
    elseif(TARGET ${_d})
      get_target_property(_f ${_d} KWE_FENETRES)
      if(_f)
        set(_fenetres ON)
      endif()
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES KWE_FENETRES ${_fenetres})
  set(_pch kwe_precompile_bibliotheques)
  if(_fenetres)
    set(_pch kwe_precompile_bibliotheques_fenetres)
  endif()
  if(name IN_LIST KWE_BIBLIOTHEQUES_OPTIMISEES)
    target_compile_options(${name} PRIVATE -O1)
    set(_pch kwe_precompile_bibliotheques_optimisees)
  endif()
  if(KWE_PRECOMPILE)
    kwe_precompile_partage(${_pch})
    target_precompile_headers(${name} REUSE_FROM ${_pch})
  endif()
endfunction()

# kwe_tests(NAME [SHARDS n] [TIMEOUT s] [COUT s] [COUT_X s] [DEPS ...]): one GoogleTest executable made of
# every .cpp of the calling tests/ folder and its sub-folders, registered with CTest as one test per
# shard (NAME, or NAME_1of<n> ... when sharded): every case of a shard runs in one process, through
# scripts/executer-tests.sh, which runs the failed cases again one by one so that the report names
# each of them. The test environment (offscreen platform, output folder for screenshots and PDFs)
# is set by tests/main.cpp.
# The CTest names are left in <NAME>_TESTS, for properties added by the folder (APPEND them).
# COUT is the whole executable's running time in seconds on an idle machine (its X suites apart:
# COUT_X, the X test's own, by default a shard's): a fresh build folder has no timings of earlier
# runs, and CTest starts the costliest shards first only when it knows them, instead of leaving a
# long one for the end of the run with the other cores idle.
# Each CTest entry's time-out (TIMEOUT, unless given) follows from that time: twenty-five times
# the entry's time on an idle machine, and an hour at least. Under a load of five times the cores a
# test program runs nine to twelve times slower than alone (measured on eight cores at a load
# averaging 38, up to 50: the accounting shards, three minutes alone, took 27 to 29 minutes; a
# client service shard ran past 25 minutes), so the time-outs hold twice such a load, and stay
# within CI's 90 minutes; they only stop a shard that hangs. The entry's runner gets its time-out
# (KWE_DELAI_ENTREE) and stops the program a little before it, naming the case that was running
# (scripts/executer-tests.sh).
# Every test program notes the tables and columns of the bases its fixtures build in a folder of the
# run (KWE_RELEVE_DESCRIPTIONS), which the check "descriptions_bases" (tests/CMakeLists.txt) reads
# once they have all run.
function(kwe_releve_descriptions test)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "KWE_RELEVE_DESCRIPTIONS=${CMAKE_BINARY_DIR}/releve-descriptions")
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED releve_descriptions)
endfunction()

# The time-out of a CTest entry that runs Cout seconds on an idle machine (see kwe_tests).
function(kwe_delai_test variable cout)
  math(EXPR _d "${cout} * 25")
  if(_d LESS 3600)
    set(_d 3600)
  endif()
  set(${variable} ${_d} PARENT_SCOPE)
endfunction()

function(kwe_tests name)
  cmake_parse_arguments(K "" "SHARDS;TIMEOUT;COUT;COUT_X" "DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    return()
  endif()
  if(NOT K_SHARDS)
    set(K_SHARDS 1)
  endif()
  if(NOT K_COUT)
    set(K_COUT 10)
  endif()
  math(EXPR _cout "${K_COUT} / ${K_SHARDS}")
  if(NOT K_COUT_X)
    set(K_COUT_X ${_cout})
  endif()
  if(K_TIMEOUT)
    set(_delai ${K_TIMEOUT})
    set(_delai_x ${K_TIMEOUT})
  else()
    kwe_delai_test(_delai ${_cout})
    kwe_delai_test(_delai_x ${K_COUT_X})
  endif()
  add_executable(${name} ${_src} ${CMAKE_SOURCE_DIR}/tests/main.cpp)
  kwe_unites_allegees(${name})
  target_link_libraries(${name} PRIVATE ${K_DEPS} kwe_testsupport GTest::gtest Qt6::Test)
  target_compile_definitions(${name} PRIVATE KWE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             KWE_TEST_OUTPUT="${CMAKE_BINARY_DIR}/test-output/${name}")
  # Thirty-two test files per unit rather than CMake's eight: a test unit spends about half its time
  # on what every unit of the program compiles again (the headers' templates and inline functions,
  # with the sanitizers' instrumentation), and two cores have enough units to share either way. The
  # files of a program share one unit, so their file-local names must differ.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${KWE_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE 32)
  if(KWE_SANITIZE AND KWE_LLD_DISPONIBLE)
    # A sanitized test program holds some 1.5 million relative relocations, which a position-
    # independent program applies at every start (about a third of a second): many cases start the
    # program again as a second workstation or a child process.
    target_link_options(${name} PRIVATE -no-pie)
  endif()
  if(KWE_PRECOMPILE)
    kwe_precompile_partage(kwe_precompile_tests)
    target_precompile_headers(${name} REUSE_FROM kwe_precompile_tests)
  endif()
  set(_runner ${CMAKE_SOURCE_DIR}/scripts/executer-tests.sh)
  # The suites that drive the windows under a real X server (named "...X") run as a test of their
  # own, on the run's X display, one such test at a time: two programs driving windows on one
  # screen would take the keyboard from each other. The other suites exclude them.
  set(_suites_x OFF)
  foreach(_f ${_src})
    file(STRINGS ${_f} _x REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([ \t]*[A-Za-z0-9_]*X[ \t]*,")
    if(_x)
      set(_suites_x ON)
      break()
    endif()
  endforeach()
  # Every other test takes one of the processors that ./test declares to ctest (its resource file):
  # the X tests, which mostly wait for the windows and the X server, run beside them without
  # taking one.
  set(_env_autres)
  set(_test_x)
  if(_suites_x)
    set(_test_x ${name}_X)
    set(_env_autres "KWE_SUITES_X=exclues")
    add_test(NAME ${name}_X COMMAND ${_runner} $<TARGET_FILE:${name}>)
    set_tests_properties(${name}_X PROPERTIES TIMEOUT ${_delai_x} COST ${K_COUT_X} RESOURCE_LOCK kwe_serveur_x
      ENVIRONMENT "KWE_SUITES_X=seules;KWE_DELAI_ENTREE=${_delai_x}")
    kwe_releve_descriptions(${name}_X)
  endif()
  if(K_SHARDS EQUAL 1)
    add_test(NAME ${name} COMMAND ${_runner} $<TARGET_FILE:${name}>)
    set(_env ${_env_autres} KWE_DELAI_ENTREE=${_delai})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${_delai} COST ${_cout} RESOURCE_GROUPS processeurs:1 ENVIRONMENT "${_env}")
    kwe_releve_descriptions(${name})
    set(${name}_TESTS ${name} ${_test_x} PARENT_SCOPE)
  else()
    set(_tests)
    math(EXPR _last "${K_SHARDS} - 1")
    foreach(_i RANGE ${_last})
      math(EXPR _n "${_i} + 1")
      set(_t ${name}_${_n}of${K_SHARDS})
      add_test(NAME ${_t} COMMAND ${_runner} $<TARGET_FILE:${name}>)
      set(_env GTEST_TOTAL_SHARDS=${K_SHARDS} GTEST_SHARD_INDEX=${_i} ${_env_autres} KWE_DELAI_ENTREE=${_delai})
      set_tests_properties(${_t} PROPERTIES TIMEOUT ${_delai} COST ${_cout} ENVIRONMENT "${_env}" RESOURCE_GROUPS processeurs:1)
      kwe_releve_descriptions(${_t})
      list(APPEND _tests ${_t})
    endforeach()
    set(${name}_TESTS ${_tests} ${_test_x} PARENT_SCOPE)
  endif()
endfunction()

# The moc only where it has work: a target none of whose sources (or the headers named like them)
# declares a Qt meta-object (Q_OBJECT, Q_GADGET, Q_NAMESPACE) gets no AUTOMOC. Otherwise each such
# target (the test programs, the benchmarks, the fixture libraries, the small programs) runs the moc
# step at every build and compiles one more unit, empty, with its precompiled header. Called once
# for the whole tree, at the end of the top-level CMakeLists.txt.
function(kwe_moc_seulement_si_utile dossier)
  get_property(_cibles DIRECTORY ${dossier} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_c IN LISTS _cibles)
    get_target_property(_type ${_c} TYPE)
    if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(_auto ${_c} AUTOMOC)
    if(NOT _auto)
      continue()
    endif()
    get_target_property(_sources ${_c} SOURCES)
    get_target_property(_racine ${_c} SOURCE_DIR)
    set(_moc OFF)
    foreach(_s IN LISTS _sources)
      if(_s MATCHES "\\$<")
        continue()
      endif()
      if(NOT IS_ABSOLUTE "${_s}")
        set(_s "${_racine}/${_s}")
      endif()
      set(_fichiers "${_s}")
      if(_s MATCHES "\\.cpp$")
        string(REGEX REPLACE "\\.cpp$" ".h" _entete "${_s}")
        list(APPEND _fichiers "${_entete}")
      endif()
      foreach(_f IN LISTS _fichiers)
        if(EXISTS "${_f}" AND NOT IS_DIRECTORY "${_f}")
          file(STRINGS "${_f}" _q REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
          if(_q)
            set(_moc ON)
            break()
          endif()
        endif()
      endforeach()
      if(_moc)
        break()
      endif()
    endforeach()
    if(NOT _moc)
      set_target_properties(${_c} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
  get_property(_sous DIRECTORY ${dossier} PROPERTY SUBDIRECTORIES)
  foreach(_d IN LISTS _sous)
    kwe_moc_seulement_si_utile(${_d})
  endforeach()
endfunction()
