# Version block of the programs: generates U_KWEVersionInfo.cpp from U_KWEVersionInfo.cpp.in with
# the project version, the eight standard strings and the structure version that this build
# expects for each logical database, adds it to kwe_core and has every program link it.
# Include from core/CMakeLists.txt after kwe_library(kwe_core ...).

set(KWE_VERSION_CONSTRUCTION "0" CACHE STRING "Build number of the file version")
option(KWE_VERSION_ALPHA "Mark the build as a pre-release" OFF)
set(KWE_VERSIONS_STRUCTURE
    "DB_C_COMMUN=240;DB_C_COMPTA=1;DB_C_Distribution=1;DB_C_DSNKWE=1;DB_C_GRZX=1;DB_C_GRPERS=1;DB_C_PAIE=1;DB_C_PaieZX=1;DB_C_PAIEZX_KWEPAIE=1;DB_C_PLAQ=1;DB_C_PLAQZX=1;DB_C_PLAQPERS=1;DB_C_REVISION=1;DB_D_COMPTA=1;DB_D_IMMO=1;DB_D_PAIE=1;DB_D_REVISION=1"
    CACHE STRING "Structure version expected for each logical database (NAME=VERSION;...)")

function(_kwe_vi_ligne out nom valeur)
  string(REPLACE "\\" "\\\\" valeur "${valeur}")
  string(REPLACE "\"" "\\\"" valeur "${valeur}")
  string(REPLACE "\n" " " valeur "${valeur}")
  set(${out} "${${out}}    \"${nom}=${valeur}\\n\"\n" PARENT_SCOPE)
endfunction()

set(_kwe_vi_version "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${KWE_VERSION_CONSTRUCTION}")
set(KWE_VI_FIXE "${_kwe_vi_version}")
if(KWE_VERSION_ALPHA)
  set(KWE_VI_DRAPEAUX 2)
else()
  set(KWE_VI_DRAPEAUX 0)
endif()
set(KWE_VI_CHAINES "")
_kwe_vi_ligne(KWE_VI_CHAINES "FileDescription" "${PROJECT_NAME}")
_kwe_vi_ligne(KWE_VI_CHAINES "CompanyName" "MERIL-TASKA")
_kwe_vi_ligne(KWE_VI_CHAINES "FileVersion" "${_kwe_vi_version}")
_kwe_vi_ligne(KWE_VI_CHAINES "InternalName" "${PROJECT_NAME}")
_kwe_vi_ligne(KWE_VI_CHAINES "LegalCopyRight" "MERIL-TASKA")
_kwe_vi_ligne(KWE_VI_CHAINES "OriginalFileName" "${PROJECT_NAME}")
_kwe_vi_ligne(KWE_VI_CHAINES "ProductName" "${PROJECT_NAME}")
_kwe_vi_ligne(KWE_VI_CHAINES "ProductVersion" "${_kwe_vi_version}")
foreach(_kwe_vi_base IN LISTS KWE_VERSIONS_STRUCTURE)
  string(FIND "${_kwe_vi_base}" "=" _kwe_vi_pos)
  if(_kwe_vi_pos LESS 1)
    message(FATAL_ERROR "KWE_VERSIONS_STRUCTURE: \"${_kwe_vi_base}\" is not NAME=VERSION")
  endif()
  string(SUBSTRING "${_kwe_vi_base}" 0 ${_kwe_vi_pos} _kwe_vi_nom)
  math(EXPR _kwe_vi_pos "${_kwe_vi_pos} + 1")
  string(SUBSTRING "${_kwe_vi_base}" ${_kwe_vi_pos} -1 _kwe_vi_val)
  _kwe_vi_ligne(KWE_VI_CHAINES "${_kwe_vi_nom}" "${_kwe_vi_val}")
endforeach()

configure_file(${CMAKE_SOURCE_DIR}/core/U_KWEVersionInfo.cpp.in
               ${CMAKE_BINARY_DIR}/core/U_KWEVersionInfo.cpp @ONLY)
target_sources(kwe_core PRIVATE ${CMAKE_BINARY_DIR}/core/U_KWEVersionInfo.cpp)
# The reader refers to the block weakly (a library built without it has no version); this makes
# the linker take the block into every program.
target_link_options(kwe_core INTERFACE "LINKER:--undefined=KWEBlocVersion")
