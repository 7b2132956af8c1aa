# Read by cpack for each package it makes: the Debian package's own documents in
# /usr/share/doc/kestro, the copyright file and a changelog for the version and maintainer that
# this packaging names, compressed as Debian has it, and lintian's override.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(maintainer "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
  if(NOT maintainer)
    set(maintainer "${CPACK_PACKAGE_CONTACT}")
  endif()
  if(NOT maintainer)
    message(FATAL_ERROR "The Debian package names no maintainer: configure the build with "
                        "-DKESTRO_PACKAGE_CONTACT=\"Name <address>\"")
  endif()
  set(version "${CPACK_PACKAGE_VERSION}")
  if(CPACK_DEBIAN_PACKAGE_RELEASE)
    string(APPEND version "-${CPACK_DEBIAN_PACKAGE_RELEASE}")
  endif()
  # SOURCE_DATE_EPOCH, where it is set, gives the date, for a package that builds the same twice.
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(root "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/kestro-documents")
  set(doc "${root}/usr/share/doc/kestro")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${doc}")
  configure_file("${CPACK_KESTRO_DEBIAN_SOURCES}/changelog.in" "${doc}/changelog.Debian" @ONLY)
  file(COPY "${CPACK_KESTRO_DEBIAN_DIR}/copyright" DESTINATION "${doc}")
  # Lintian asks a first revision to close the bug that asked for it in Debian's archive: no
  # such bug stands behind a package made from these sources.
  file(WRITE "${root}/usr/share/lintian/overrides/kestro"
       "kestro: initial-upload-closes-no-bugs\n")
  if(CPACK_KESTRO_GZIP)
    execute_process(COMMAND "${CPACK_KESTRO_GZIP}" -9n "${doc}/changelog.Debian"
                    RESULT_VARIABLE gzipped)
    if(NOT gzipped EQUAL 0)
      message(FATAL_ERROR "gzip could not compress the changelog")
    endif()
  endif()
  list(APPEND CPACK_INSTALLED_DIRECTORIES "${root};.")
endif()
