if(KESTRO_TERMINAL_SOURCES)
# The terminal back-end: a real TTY, with capabilities from terminfo (libtinfo).
find_library(KESTRO_TINFO NAMES tinfo ncursesw ncurses REQUIRED)
add_library(kestro_terminal STATIC ${KESTRO_TERMINAL_SOURCES})
target_link_libraries(kestro_terminal PUBLIC kestro_platform ${KESTRO_TINFO})
kestro_warnings(kestro_terminal)
endif()
