// The banner line: the product's name, version and notice. It is the description of every
// choice that has none of its own and stands at the foot of the help and information screens.
#pragma once

namespace kestro::shell {

inline constexpr int kBannerMax = 76;

struct BannerText {
  char text[kBannerMax + 1];
};

// The banner as the running program shows it.
extern char (&banner_line)[kBannerMax + 1];

// The readable banner, as a start holds it before prepare_banner.
BannerText readable_banner();

// kestro2 keeps the banner in a scrambled form in the program and turns it into its readable
// form in place, once, at start-up; kestro keeps it readable.
void prepare_banner();

// The scrambled bytes as kestro2 holds them before prepare_banner, and the pass that unscrambles
// a buffer of them in place.
void load_stored_banner();
void banner_pass(char* text);

// Puts the readable banner back (tests).
void reset_banner();

}  // namespace kestro::shell
