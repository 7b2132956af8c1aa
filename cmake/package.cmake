# The Debian package, made by `cpack -G DEB` in a build directory: its dependencies from the
# shared-library scan, and maintainer scripts that list both programs in /etc/shells, so that
# either can be a user's login shell.
set(CPACK_PACKAGE_NAME kestro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen menu shell for an 80 x 25 text screen")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "Shows a framed menu of up to nine pages of up to nine choices, read from a\n"
       "plain-text menu definition file, and runs the chosen choice's commands\n"
       "through the shell, whose last line starts the menu again. A choice can ask\n"
       "for answers and a password. Suits a kiosk or a login menu; kestro and\n"
       "kestro2 differ in a few details.")
set(KESTRO_PACKAGE_CONTACT "Kestro developers <kestro@localhost>" CACHE STRING
    "The maintainer the Debian package names")
set(CPACK_PACKAGE_CONTACT ${KESTRO_PACKAGE_CONTACT})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(KESTRO_SHELLS "${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kestro"
                  "${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kestro2")
list(JOIN KESTRO_SHELLS " " KESTRO_SHELL_LIST)
foreach(script postinst postrm)
  configure_file(cmake/debian/${script}.in ${CMAKE_BINARY_DIR}/debian/${script} @ONLY)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/postinst
                                       ${CMAKE_BINARY_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
