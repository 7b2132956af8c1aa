# The Debian package, made by `cpack -G DEB` in a build directory: its version the project's
# with the release number of KESTRO_PACKAGE_RELEASE, its maintainer KESTRO_PACKAGE_CONTACT (or
# Debian's DEBFULLNAME and DEBEMAIL), its dependencies from the shared-library scan, a changelog
# and a copyright file as Debian has them, and maintainer scripts that list both programs in
# /etc/shells, so that either can be a user's login shell.
set(KESTRO_PACKAGE_RELEASE 1 CACHE STRING
    "The Debian revision of the package, after the version: 2.1.0-RELEASE")
set(default_contact "")
if(DEFINED ENV{DEBEMAIL} AND DEFINED ENV{DEBFULLNAME})
  set(default_contact "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
set(KESTRO_PACKAGE_CONTACT "${default_contact}" CACHE STRING
    "The maintainer the Debian package names: Name <address>")
# A build directory configured before kept an earlier default that reaches nobody.
if(KESTRO_PACKAGE_CONTACT STREQUAL "Kestro developers <kestro@localhost>")
  set(KESTRO_PACKAGE_CONTACT "${default_contact}" CACHE STRING
      "The maintainer the Debian package names: Name <address>" FORCE)
endif()

set(CPACK_PACKAGE_NAME kestro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KESTRO_PACKAGE_RELEASE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen menu shell for an 80 x 25 text screen")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "Shows a framed menu of up to nine pages of up to nine choices, read from a\n"
       "plain-text menu definition file, and runs the chosen choice's commands\n"
       "through the shell, whose last line starts the menu again. A choice can ask\n"
       "for answers and a password. Suits a kiosk or a login menu; kestro and\n"
       "kestro2 differ in a few details.")
if(KESTRO_PACKAGE_CONTACT)
  set(CPACK_PACKAGE_CONTACT ${KESTRO_PACKAGE_CONTACT})
endif()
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

# The copyright file in Debian's machine-readable form, with the licence of LICENSE: its text
# after the title and the copyright line, each line indented and an empty one written " .".
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE licence_lines)
list(GET licence_lines 2 KESTRO_COPYRIGHT_LINE)
string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" KESTRO_COPYRIGHT_HOLDERS "${KESTRO_COPYRIGHT_LINE}")
list(SUBLIST licence_lines 3 -1 licence_body)
set(KESTRO_LICENCE_TEXT "")
foreach(line IN LISTS licence_body)
  if(line STREQUAL "")
    string(APPEND KESTRO_LICENCE_TEXT " .\n")
  else()
    string(APPEND KESTRO_LICENCE_TEXT " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" KESTRO_LICENCE_TEXT "${KESTRO_LICENCE_TEXT}")
configure_file(cmake/debian/copyright.in ${CMAKE_BINARY_DIR}/debian/copyright @ONLY)
# The changelog names the maintainer and the version that cpack is given, so it is written when
# the package is made (cmake/debian/documents.cmake).
set(CPACK_KESTRO_DEBIAN_DIR ${CMAKE_BINARY_DIR}/debian)
set(CPACK_KESTRO_DEBIAN_SOURCES ${CMAKE_SOURCE_DIR}/cmake/debian)
set(CPACK_KESTRO_GZIP ${KESTRO_GZIP})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/debian/documents.cmake)

include(CPack)
