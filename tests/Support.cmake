# The tests' support libraries (fixture bases, stand-in peers), also built without the tests for the
# benchmarks of bench/ (KWE_BENCH): included by tests/CMakeLists.txt, or by the top level when the
# tests are off.
add_library(kwe_testsupport STATIC ${CMAKE_CURRENT_LIST_DIR}/fixtures/TestSupport.cpp ${CMAKE_CURRENT_LIST_DIR}/fixtures/RepondeurBoites.cpp ${CMAKE_CURRENT_LIST_DIR}/fixtures/FabriqueCDE.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/fixtures/LecturePDF.cpp ${CMAKE_CURRENT_LIST_DIR}/fixtures/ScenarioX.cpp
                                   ${CMAKE_CURRENT_LIST_DIR}/fixtures/ClavierX.cpp)
# libqpdf's headers do not compile as C++20 with clang over libstdc++ 12: the one unit that
# includes them is C++17 and shows the tests only its own header.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/fixtures/LecturePDF.cpp PROPERTIES COMPILE_OPTIONS -std=c++17)
# The core's state that tests give back (linked whole: nothing calls it, it registers itself).
add_library(kwe_testsupport_coeur STATIC ${CMAKE_CURRENT_LIST_DIR}/fixtures/EtatCoeur.cpp)
target_link_libraries(kwe_testsupport_coeur PUBLIC kwe_core kwe_testsupport)
target_include_directories(kwe_testsupport PUBLIC ${CMAKE_SOURCE_DIR})
# platform_ui: every test program runs under the programs' application object (tests/main.cpp).
target_link_libraries(kwe_testsupport PUBLIC platform_ui Qt6::Widgets Qt6::Test GTest::gtest PkgConfig::QPDF kwe_installation)
# The check of the keys left held down on the tests' X server (fixtures/ClavierX.cpp): libX11
# alone, through pkg-config (CMake's FindX11 looks for some forty X libraries and headers, a
# quarter of the configure's time).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(kwe_testsupport PRIVATE PkgConfig::X11)
# The descriptions of the fixture bases (BasesCommunes_Descriptions.h), compiled once here rather
# than in every unit that includes them.
add_library(kwe_testsupport_bases STATIC ${CMAKE_CURRENT_LIST_DIR}/fixtures/BasesCommunes_Descriptions.cpp)
target_link_libraries(kwe_testsupport_bases PUBLIC kwe_data kwe_testsupport PkgConfig::MARIADB)
# The loopback stand-in of the remote data service.
add_library(kwe_pairservicedonnees STATIC ${CMAKE_CURRENT_LIST_DIR}/fixtures/PairServiceDonnees.cpp)
target_link_libraries(kwe_pairservicedonnees PUBLIC kwe_core PkgConfig::HTTPLIB OpenSSL::SSL SQLite::SQLite3 PkgConfig::MARIADB)
# Only for the test programs' precompiled header, which it shares (below).
target_link_libraries(kwe_pairservicedonnees PRIVATE Qt6::Widgets Qt6::Test GTest::gtest)
# The stand-in client service, in process or as the OxaClientSuppleant program over loopback.
add_library(kwe_suppleantoxaclient STATIC ${CMAKE_CURRENT_LIST_DIR}/fixtures/SuppleantOxaClient.cpp)
target_link_libraries(kwe_suppleantoxaclient PUBLIC platform_oxaclient kwe_testsupport)
target_compile_definitions(kwe_suppleantoxaclient PRIVATE KWE_OXACLIENTSUPPLEANT="$<TARGET_FILE:OxaClientSuppleant>")
add_dependencies(kwe_suppleantoxaclient OxaClientSuppleant)
# The loopback stand-in of the web portal (REST API of the document basket).
add_library(kwe_bouchonportail STATIC ${CMAKE_CURRENT_LIST_DIR}/fixtures/BouchonPortail.cpp)
target_link_libraries(kwe_bouchonportail PUBLIC kwe_testsupport Qt6::Core PkgConfig::HTTPLIB OpenSSL::SSL)
target_compile_definitions(kwe_testsupport PRIVATE KWE_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
# The fixture libraries are test code: compiled lighter and with the test programs' precompiled
# header (Qt Widgets, Qt Test, GoogleTest), as the test programs are; their units otherwise parse
# those headers each, a good half of their compile time.
foreach(_f kwe_testsupport kwe_testsupport_coeur kwe_testsupport_bases kwe_pairservicedonnees kwe_suppleantoxaclient kwe_bouchonportail)
  kwe_unites_allegees(${_f})
  if(KWE_PRECOMPILE)
    kwe_precompile_partage(kwe_precompile_tests)
    target_precompile_headers(${_f} REUSE_FROM kwe_precompile_tests)
  endif()
endforeach()
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/fixtures/LecturePDF.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
