# Where `cmake --install` puts the programs, the manual pages and the documents, by the GNU
# directory names, so that a prefix and DESTDIR work as packagers expect.
include(GNUInstallDirs)

install(TARGETS kestro kestro2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES man/kestro.1 man/kestro2.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES man/kestro.mnu.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
