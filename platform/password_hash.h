// Password hashes of the system's crypt(3) (libxcrypt): hashing a phrase under a stored hash
// string, and making a new yescrypt string.
#pragma once

#include <string>

namespace kestro::platform {

// The crypt string of phrase under setting (a stored hash string serves as its own setting);
// false when the library cannot use the setting or the phrase.
bool crypt_phrase(const std::string& phrase, const std::string& setting, std::string& hash);

// Overwrites a text that held a password, with stores the compiler may not leave out because
// the memory is freed next.
void wipe_text(std::string& text);

// A new yescrypt string for phrase ("$y$", the library's default cost, a salt from the system's
// random source); false when the library cannot make one.
bool make_yescrypt_hash(const std::string& phrase, std::string& hash);

}  // namespace kestro::platform
