if(KESTRO_TERMINAL_SOURCES)
# The terminal back-end: a real TTY, with capabilities from terminfo (libtinfo).
find_library(KESTRO_TINFO NAMES tinfo ncursesw ncurses REQUIRED)
find_path(KESTRO_TERM_INCLUDE term.h PATH_SUFFIXES ncursesw ncurses REQUIRED)
add_library(kestro_terminal STATIC ${KESTRO_TERMINAL_SOURCES})
target_link_libraries(kestro_terminal PUBLIC kestro_platform ${KESTRO_TINFO})
target_include_directories(kestro_terminal PRIVATE ${KESTRO_TERM_INCLUDE})
kestro_warnings(kestro_terminal)

# libvterm stands in for the user's terminal in the tests of the frame writer and the life cycle.
find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(KESTRO_VTERM IMPORTED_TARGET vterm)
endif()
endif()
