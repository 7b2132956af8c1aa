#include "platform/password_hash.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace kestro::platform {

namespace {

// The work area of crypt_rn is 32 kB, too large for the stack of every caller; it is wiped
// after each use so that nothing of a phrase stays in memory.
struct CryptArea {
  crypt_data data{};
  ~CryptArea() { explicit_bzero(&data, sizeof data); }
};

}  // namespace

bool crypt_phrase(const std::string& phrase, const std::string& setting, std::string& hash) {
  hash.clear();
  if (phrase.find('\0') != std::string::npos || setting.find('\0') != std::string::npos) {
    return false;
  }
  auto area = std::make_unique<CryptArea>();
  const char* out =
      crypt_rn(phrase.c_str(), setting.c_str(), &area->data, static_cast<int>(sizeof area->data));
  // A failed crypt_rn gives no string; some methods give one that starts with "*" instead.
  if (out == nullptr || out[0] == '*') return false;
  hash = out;
  return true;
}

void wipe_text(std::string& text) {
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
}

bool make_yescrypt_hash(const std::string& phrase, std::string& hash) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  if (crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting) == nullptr) {
    hash.clear();
    return false;
  }
  return crypt_phrase(phrase, setting, hash);
}

}  // namespace kestro::platform
