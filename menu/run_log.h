// What the menu tells the system's log about the choices it runs and refuses, and the report of
// a menu file that cannot be read. Never what a user typed.
#pragma once

#include <cstdint>

namespace kestro::menu {

// The choice that run_choice is walking: page index and title as the menu shows it.
void note_running_choice(int8_t page, const char* title);
void log_choice_run();
void log_refused_password();
void log_refused_answer();
// The menu file cannot be read and the program ends: standard error and the log hear why.
void report_unreadable_menu();

}  // namespace kestro::menu
