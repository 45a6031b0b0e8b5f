# What a plant PC receives: `cpack -G DEB` in the build folder (or scripts/package.sh) makes
# quarvel_<version>_amd64.deb from these rules. The program and the terminal simulator go on the PATH;
# the demo plant, the database scripts and the manual under /usr/share/quarvel; a desktop entry with its
# icon; the systemd unit of the service mode with the scripts that create its system user. The
# libraries the package needs are computed by dpkg-shlibdeps from the binaries.
include(GNUInstallDirs)

install(TARGETS quarvel termsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/demo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quarvel/demo
        PATTERN ".gitattributes" EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/db/schema/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quarvel/db
        FILES_MATCHING PATTERN "*.sql" PATTERN "README.md")
if(TARGET manual)
  install(FILES ${CMAKE_BINARY_DIR}/doc/РЭ_КАРНЕЛ_25.pdf DESTINATION ${CMAKE_INSTALL_DATADIR}/quarvel/doc)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quarvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quarvel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Debian 12 keeps the units of packages in /lib/systemd/system, outside the /usr prefix.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/quarvel.service DESTINATION /lib/systemd/system)

# The maintainer named in the package and its changelog: the vendor that ships it sets its own.
set(QUARVEL_PACKAGE_MAINTAINER "Quarvel developers <quarvel@example.org>"
    CACHE STRING "Maintainer of the Debian package (name <address>)")

# Debian wants its copyright file and a compressed changelog in the package's documentation folder
# (a native package: the project is its own upstream, so the changelog is changelog.gz).
set(_pkgdoc ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog ${_pkgdoc}/changelog @ONLY)
add_custom_command(OUTPUT ${_pkgdoc}/changelog.gz
  COMMAND gzip -9nf -k ${_pkgdoc}/changelog
  DEPENDS ${_pkgdoc}/changelog VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${_pkgdoc}/changelog.gz)
install(FILES ${_pkgdoc}/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright
        ${CMAKE_SOURCE_DIR}/packaging/README.service DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QUARVEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator workstation of a conveyor-belt weighing installation")
set(CPACK_PACKAGE_DESCRIPTION
    "Polls the plant's weighing terminals over Modbus RTU and Modbus TCP,\naccumulates minute and hour production per conveyor, stores it in a\nrelational database and gives operators schemes, hour tables, charts and\nreports. The user interface is in Russian. The package also holds a\nterminal simulator and a demo plant.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Qt plug-ins are loaded at run time, so dpkg-shlibdeps cannot see them: the platform plug-in and
# the database drivers the settings offer.
# adduser and init-system-helpers: the maintainer scripts create the service's user and tell systemd of
# its unit.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6sql6-sqlite, fonts-dejavu-core, adduser, init-system-helpers (>= 1.54~)")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${CMAKE_SOURCE_DIR}/packaging/postinst;${CMAKE_SOURCE_DIR}/packaging/prerm;${CMAKE_SOURCE_DIR}/packaging/postrm")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, libqt6sql6-ibase, libqt6sql6-mysql, libqt6sql6-odbc, socat")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_SET_DESTDIR OFF)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
