# The terminal back-end: a real TTY, with capabilities from terminfo (libtinfo).
find_library(KESTRO_TINFO NAMES tinfo ncursesw ncurses REQUIRED)
find_path(KESTRO_TERM_INCLUDE term.h PATH_SUFFIXES ncursesw ncurses REQUIRED)
target_link_libraries(kestro_terminal PUBLIC ${KESTRO_TINFO})
target_include_directories(kestro_terminal PRIVATE ${KESTRO_TERM_INCLUDE})
