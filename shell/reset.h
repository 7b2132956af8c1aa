// The shell's globals back as kestro starts: the shell state and screen buffer, the variant (and
// what it hands down to the menu), the settings, the banner and the action table. A new global
// of the shell is reset here too.
#pragma once

namespace kestro::shell {

void reset_shell();

}  // namespace kestro::shell
