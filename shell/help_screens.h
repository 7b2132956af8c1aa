// The help screen (F1), a fixed list of the command keys and the ways round the menu, and the
// information screen (Alt-I), two pages of running text about Kestro. Both take the whole screen
// with the banner at its foot, wait for one fresh key a page and give the menu back cell for
// cell; the keys that turn and close them do nothing more.
#pragma once

namespace kestro::shell {

void show_help();
void show_information();

}  // namespace kestro::shell
