# Where `cmake --install` puts the programs, the manual pages and the documents, by the GNU
# directory names, so that a prefix and DESTDIR work as packagers expect.
include(GNUInstallDirs)

install(TARGETS kestro kestro2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages go in compressed, as man finds them and Debian's policy has them; where there
# is no gzip, as they stand.
find_program(KESTRO_GZIP gzip)
set(KESTRO_MANUALS man1/kestro.1 man1/kestro2.1 man5/kestro.mnu.5)
set(KESTRO_MANUAL_OUTPUTS "")
foreach(manual ${KESTRO_MANUALS})
  get_filename_component(name ${manual} NAME)
  get_filename_component(section ${manual} DIRECTORY)
  set(source ${CMAKE_SOURCE_DIR}/man/${name})
  if(KESTRO_GZIP)
    set(output ${CMAKE_BINARY_DIR}/man/${name}.gz)
    add_custom_command(OUTPUT ${output}
                       COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${KESTRO_GZIP} ${source} ${output}
                       DEPENDS ${source} VERBATIM)
    list(APPEND KESTRO_MANUAL_OUTPUTS ${output})
  else()
    set(output ${source})
  endif()
  install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/${section})
endforeach()
if(KESTRO_MANUAL_OUTPUTS)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man)
  add_custom_target(kestro_manuals ALL DEPENDS ${KESTRO_MANUAL_OUTPUTS})
endif()

# The demo run in place leaves its kt.bat there: no example.
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples PATTERN kt.bat EXCLUDE)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README shows the demo's first page from here.
install(FILES docs/demo.svg DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
