#include "shell/banner.h"

#include <array>
#include <cstring>

#include "shell/variant.h"

namespace kestro::shell {

namespace {

constexpr char kBannerText[] =
    "Kestro " KESTRO_RELEASE " menu shell  -  free to copy, use and share";
static_assert(sizeof kBannerText - 1 <= kBannerMax);

// Each byte is combined with a running key that starts here and steps by one a byte.
constexpr unsigned char kKeyStart = 0xA7;

constexpr std::array<char, kBannerMax + 1> scramble(const char* text) {
  std::array<char, kBannerMax + 1> out{};
  unsigned char key = kKeyStart;
  for (int i = 0; text[i] != '\0'; ++i) {
    out[i] = static_cast<char>(static_cast<unsigned char>(text[i]) ^ key);
    key = static_cast<unsigned char>(key + 1);
  }
  return out;
}

constexpr auto kStoredBanner = scramble(kBannerText);
constexpr int kBannerLength = sizeof kBannerText - 1;

constexpr bool has_no_nul(const std::array<char, kBannerMax + 1>& stored, int length) {
  for (int i = 0; i < length; ++i) {
    if (stored[i] == '\0') return false;
  }
  return true;
}
static_assert(has_no_nul(kStoredBanner, kBannerLength), "the pass measures the stored form");

}  // namespace

BannerText readable_banner() {
  BannerText banner{};
  std::memcpy(banner.text, kBannerText, kBannerLength);
  return banner;
}

void load_stored_banner() {
  std::memset(banner_line, 0, sizeof banner_line);
  std::memcpy(banner_line, kStoredBanner.data(), kBannerLength);
}

// The stored form may hold any byte but NUL, so the length is the scrambled text's own.
void banner_pass(char* text) {
  size_t length = std::strlen(text);
  if (length > 255) length = 255;
  unsigned char key = kKeyStart;
  for (size_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>(static_cast<unsigned char>(text[i]) ^ key);
    key = static_cast<unsigned char>(key + 1);
  }
}

void prepare_banner() {
  if (!variant().banner_pass) {
    reset_banner();
    return;
  }
  load_stored_banner();
  banner_pass(banner_line);
}

void reset_banner() { std::memcpy(banner_line, readable_banner().text, sizeof banner_line); }

}  // namespace kestro::shell
