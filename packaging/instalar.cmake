# Install-time part of empacotamento.cmake: the files that name the installed folder,
# and the folder's links. Runs inside cmake_install.cmake (CMAKE_INSTALL_PREFIX, DESTDIR
# and the DRAVO_* variables set just before it).

set(DRAVO_PASTA "${CMAKE_INSTALL_PREFIX}")
foreach(_modelo executar ambiente dravo-vexa.service dravo-vexa.desktop dravo-vexa-quadrivo.desktop)
  configure_file("${DRAVO_EMPACOTAMENTO}/${_modelo}.in" "${DRAVO_GERADOS}/${_modelo}" @ONLY)
endforeach()

if(CMAKE_INSTALL_COMPONENT AND NOT CMAKE_INSTALL_COMPONENT STREQUAL "programa")
  return()
endif()

set(_pasta "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
function(dravo_ligar alvo ligacao)
  message(STATUS "Installing: ${ligacao} -> ${alvo}")
  file(REMOVE "${ligacao}")
  get_filename_component(_dir "${ligacao}" DIRECTORY)
  file(MAKE_DIRECTORY "${_dir}")
  file(CREATE_LINK "${alvo}" "${ligacao}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${ligacao}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# The configuration, where the programs look for it (beside their executables). The
# links are relative: the folder extracted under another root finds that root's files.
foreach(_arquivo VIZIR.XML DRAVOVEXA.ini)
  file(RELATIVE_PATH _rel "${CMAKE_INSTALL_PREFIX}" "${DRAVO_PASTA_CONFIG}/${_arquivo}")
  dravo_ligar("${_rel}" "${_pasta}/${_arquivo}")
endforeach()

# The embedded engine's root: the system's Firebird files beside our firebird.conf.
foreach(_item plugins intl lib UDF firebird.msg plugins.conf)
  dravo_ligar("${DRAVO_FIREBIRD_SISTEMA}/${_item}" "${_pasta}/firebird/${_item}")
endforeach()
message(STATUS "Installing: ${_pasta}/firebird/databases.conf")
file(WRITE "${_pasta}/firebird/databases.conf" "")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_pasta}/firebird/databases.conf")
