// How much of a menu file line each reader takes in one read, and how much of a text the menu
// keeps, all in characters as the screen counts them. The rest of a line longer than a read is
// read as a line of its own and judged by its own first character.
#pragma once

namespace kestro::menu {

// The loader, and the runner while it skips to a page and searches for a title.
inline constexpr int kLoaderPiece = 97, kSearchPiece = 97;
// A line of a choice body, and of a prompt block in it.
inline constexpr int kBodyPiece = 98;
// A password line.
inline constexpr int kPasswordPiece = 97;
// The editors' copies: adding a choice and deleting one, adding a page.
inline constexpr int kAddChoicePiece = 97, kDeleteChoicePiece = 97, kAddPagePiece = 98;

// The most of a page title, a choice title, a description and a pick item that the menu keeps.
inline constexpr int kPageTitleMax = 61;
inline constexpr int kChoiceTitleMax = 52;
inline constexpr int kDescriptionMax = 70;
inline constexpr int kPickItemMax = 49;

}  // namespace kestro::menu
