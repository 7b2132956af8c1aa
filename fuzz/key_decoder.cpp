// Any bytes from a terminal decode to the same keys and reports however they are cut into reads:
// in one read, byte by byte, or in two pieces.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace {

using kestro::platform::terminal::DecoderOptions;
using kestro::platform::terminal::InputEvent;
using kestro::platform::terminal::KeyDecoder;

constexpr int64_t kLater = 1'000'000;  // long after every sequence has settled

std::vector<InputEvent> decoded(std::string_view bytes, size_t piece, bool utf8) {
  KeyDecoder decoder(DecoderOptions{100, utf8});
  for (size_t at = 0; at < bytes.size(); at += piece) decoder.feed(bytes.substr(at, piece), 0);
  decoder.expire(kLater);
  return decoder.take_events();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool utf8 = (data[0] & 1) == 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (bytes.empty()) return 0;
  const std::vector<InputEvent> whole = decoded(bytes, bytes.size(), utf8);
  const size_t split = 1 + data[0] % bytes.size();
  for (size_t piece : {static_cast<size_t>(1), split}) {
    if (decoded(bytes, piece, utf8) != whole) {
      std::fprintf(stderr, "%zu bytes decode differently in reads of %zu\n", bytes.size(), piece);
      std::abort();
    }
  }
  return 0;
}
