# Installation and the Debian package (included by the top-level CMakeLists.txt).
#
# `cmake --install` lays out one folder (CMAKE_INSTALL_PREFIX, /opt/dravo-vexa unless
# given), which the service and the viewer expect to be theirs: they read VIZIR.XML and
# DRAVOVEXA.ini beside their executables, and the service starts the viewer from there.
#
#   QAR_DRAVO_VEXA, Quadrivo, vizir   the programs
#   dravo-db, libexec/dravo-db        the database tool (a wrapper that points it at db/)
#   db/                               the schemas and demonstration data dravo-db loads
#   executar, ambiente                the programs in the service's environment (the
#                                     desktop entries); the environment the unit reads
#   firebird/                         the embedded Firebird engine's root (Classic mode)
#   VIZIR.XML, DRAVOVEXA.ini          links into DRAVO_PASTA_CONFIG (relative, so that the
#                                     folder also works extracted under another root)
#   sistema/                          the unit, the desktop entries, the icons and the
#                                     default DRAVOVEXA.ini, for a machine without the package
#
# The package (`cpack -G DEB` in the build folder, or the `package` target) adds the
# `sistema` component: the systemd unit, the desktop entries and their icons in the
# system's places, and the maintainer scripts that make the service's user and folders.

# CMake's own default (also in a build folder configured before this file existed) becomes
# ours, once; a prefix given by hand is kept.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT
   OR (NOT DEFINED CACHE{DRAVO_PREFIXO_PADRAO_APLICADO} AND CMAKE_INSTALL_PREFIX STREQUAL "/usr/local"))
  set(CMAKE_INSTALL_PREFIX /opt/dravo-vexa CACHE PATH "The folder the product is installed in" FORCE)
endif()
set(DRAVO_PREFIXO_PADRAO_APLICADO ON CACHE INTERNAL "")
set(DRAVO_PASTA_CONFIG /etc/dravo-vexa CACHE PATH
    "Configuration folder (VIZIR.XML, DRAVOVEXA.ini), readable by the service's user only")
set(DRAVO_PASTA_ESTADO /var/lib/dravo-vexa CACHE PATH
    "The service user's home and working folder (lock files, trace, a local back office)")
set(DRAVO_USUARIO dravo CACHE STRING "The system user the service runs as")
get_filename_component(_dravo_fbclient_real "${FBCLIENT_LIBRARY}" REALPATH)
get_filename_component(_dravo_fbclient_pasta "${_dravo_fbclient_real}" DIRECTORY)
set(DRAVO_FIREBIRD_SISTEMA "${_dravo_fbclient_pasta}/firebird/3.0" CACHE PATH
    "The system's Firebird 3 files (plugins, intl, messages) the embedded engine loads")

set(_dravo_emp ${PROJECT_SOURCE_DIR}/packaging)
set(_dravo_gerados ${PROJECT_BINARY_DIR}/empacotamento)

# The programs and their resources.
install(TARGETS QAR_DRAVO_VEXA Quadrivo vizir RUNTIME DESTINATION . COMPONENT programa)
install(TARGETS dravo-db RUNTIME DESTINATION libexec COMPONENT programa)
install(PROGRAMS ${_dravo_emp}/dravo-db DESTINATION . COMPONENT programa)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/db/firebird ${PROJECT_SOURCE_DIR}/db/mariadb ${PROJECT_SOURCE_DIR}/db/demo
        DESTINATION db COMPONENT programa FILES_MATCHING PATTERN "*.sql")
install(FILES ${_dravo_emp}/firebird.conf DESTINATION firebird COMPONENT programa)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT programa)
install(FILES ${_dravo_emp}/DRAVOVEXA.ini ${_dravo_emp}/dravo-vexa.svg ${_dravo_emp}/dravo-vexa-quadrivo.svg
        DESTINATION sistema COMPONENT programa)

# The files that name the installed folder are made at install time, so that
# `cmake --install --prefix` (and CPack's prefix) is what they name.
install(CODE "
  set(DRAVO_PASTA_CONFIG \"${DRAVO_PASTA_CONFIG}\")
  set(DRAVO_PASTA_ESTADO \"${DRAVO_PASTA_ESTADO}\")
  set(DRAVO_USUARIO \"${DRAVO_USUARIO}\")
  set(DRAVO_FIREBIRD_SISTEMA \"${DRAVO_FIREBIRD_SISTEMA}\")
  set(DRAVO_EMPACOTAMENTO \"${_dravo_emp}\")
  set(DRAVO_GERADOS \"${_dravo_gerados}\")
" ALL_COMPONENTS)
install(SCRIPT ${_dravo_emp}/instalar.cmake ALL_COMPONENTS)
install(PROGRAMS ${_dravo_gerados}/executar DESTINATION . COMPONENT programa)
install(FILES ${_dravo_gerados}/ambiente DESTINATION . COMPONENT programa)
install(FILES ${_dravo_gerados}/dravo-vexa.service ${_dravo_gerados}/dravo-vexa.desktop
              ${_dravo_gerados}/dravo-vexa-quadrivo.desktop
        DESTINATION sistema COMPONENT programa)

# The system's places: in the package only (a plain `cmake --install` stays in its folder).
install(FILES ${_dravo_gerados}/dravo-vexa.service DESTINATION /lib/systemd/system
        COMPONENT sistema EXCLUDE_FROM_ALL)
install(FILES ${_dravo_gerados}/dravo-vexa.desktop ${_dravo_gerados}/dravo-vexa-quadrivo.desktop
        DESTINATION /usr/share/applications COMPONENT sistema EXCLUDE_FROM_ALL)
install(FILES ${_dravo_emp}/dravo-vexa.svg ${_dravo_emp}/dravo-vexa-quadrivo.svg
        DESTINATION /usr/share/icons/hicolor/scalable/apps COMPONENT sistema EXCLUDE_FROM_ALL)

# The maintainer scripts name the package's folders.
set(DRAVO_PASTA ${CMAKE_INSTALL_PREFIX})
foreach(_script postinst prerm postrm)
  configure_file(${_dravo_emp}/${_script}.in ${_dravo_gerados}/debian/${_script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
endforeach()

set(CPACK_PACKAGE_NAME dravo-vexa)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Dravo Vexa")
set(CPACK_PACKAGE_CONTACT "Suporte Dravo Vexa <suporte@dravo-vexa.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Integração do movimento do PDV com a retaguarda da loja")
set(CPACK_PACKAGE_DESCRIPTION "O serviço QAR_DRAVO_VEXA leva o movimento do ponto de venda (MariaDB/MySQL) \
para a retaguarda (Firebird, SQL Server ou Oracle) e registra cada falha no log de ocorrências; o Quadrivo \
mostra onde o PDV e a retaguarda não concordam. Um serviço do systemd roda sem janela como usuário próprio.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL programa sistema)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# Loaded at run time, so invisible to dpkg-shlibdeps: Qt's SQL drivers (MariaDB/MySQL for
# the point of sale, Firebird and ODBC for the back office) and the embedded Firebird
# engine with its messages and character sets.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-mysql, libqt6sql6-ibase, libqt6sql6-odbc, firebird3.0-server-core, passwd")
# The libraries the programs link: found with their versions by dpkg-shlibdeps (dpkg-dev);
# without it, named here.
find_program(DRAVO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DRAVO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libc6, libstdc++6, libgcc-s1, libqt6core6, libqt6gui6, "
         "libqt6widgets6, libqt6network6, libqt6printsupport6, libqt6sql6, libqt6httpserver6, libqt6websockets6, "
         "libsystemd0, libcurl4, libfbclient2")
endif()
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mariadb-client, firebird3.0-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${_dravo_gerados}/debian/postinst ${_dravo_gerados}/debian/prerm ${_dravo_gerados}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
