#include "shell/shell_state.h"

namespace kestro::shell {

ShellState shell_state;

// The names the rest of the shell reaches them by.
Settings& settings = shell_state.settings;
char (&banner_line)[kBannerMax + 1] = shell_state.banner.text;
ShellHooks& shell_hooks = shell_state.hooks;

}  // namespace kestro::shell
