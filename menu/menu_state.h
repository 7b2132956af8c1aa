// The menu layer's globals in one record, which the program's start and each test put back
// with `= {}` (after close_menu_file). The loader, the runner and their callers reach each
// global by its own name, a reference to its member here.
#pragma once

#include <cstdint>
#include <string>

#include "menu/line_pieces.h"
#include "platform/batch/batch_text.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/file_text.h"

namespace kestro::menu {

class MenuWalkListener;

// Pages of a menu, choices of a page, and the colour slots of its colour lines.
inline constexpr int kMaxPages = 9, kMaxChoices = 9, kColourSlots = 11;

// When a choice starts by itself; weekday 7 means every day. An unscheduled choice holds
// 4Bh, 54h ("KT") in weekday and hour, which no schedule line can match.
struct ScheduleEntry {
  uint8_t weekday;
  uint8_t hour;
  uint8_t minute;
  uint8_t second;
};

struct MenuModel {
  char page_title[kMaxPages][62];
  char choice_title[kMaxPages][kMaxChoices][54];  // one spare byte for the runner's ":"
  char choice_description[kMaxPages][kMaxChoices][77];
  ScheduleEntry schedule[kMaxPages][kMaxChoices];
  uint8_t colour[kColourSlots];  // colour slots 1 to 11 at indexes 0 to 10
};

// Room for any path the system can open (PATH_MAX with its terminator): a menu kept in a deep
// directory is named whole on the command line or in a chain line.
inline constexpr int kMenuFileNameSize = 4096;

inline constexpr int kAnswers = 9;
inline constexpr int kAnswerSize = 50;  // 49 characters and a terminator
inline constexpr int kPickItems = 9;

// How hand_off types K, T and Enter: straight into the BIOS data area (kestro), or through the
// keyboard service after a flush (kestro2). The shell sets it for its program.
enum class HandOffTyping : uint8_t { into_bios_data_area, through_keyboard_service };

struct MenuState {
  MenuModel menu_model{};
  // The name of the menu definition file that the next load reads: the program's argument, or
  // the file a chain line switched to. The shell lower-cases it before each load.
  char menu_file_name[kMenuFileNameSize] = "KeStRo.Mnu";
  // The index of the last page of the loaded menu, as load_menu found it (-1 and -2 for a menu
  // without a page).
  int8_t last_page = 0;
  // For each loaded page, which page line of the file (counted from 0) it came from: a page
  // line without a choice under it gives its slot to the next, so the two counts can differ.
  int page_line_of[kMaxPages] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  // The menu definition file as load_menu left it: open and at its start, until its next user
  // closes it with close_menu_file.
  platform::DosFile* menu_file = nullptr;
  // How menu_file holds its text, as load_menu found it for the whole file: every reader of the
  // loaded file takes its text the same way, so that a title of the model is found again in it.
  platform::TextEncoding menu_file_encoding = platform::TextEncoding::utf8;
  // Whether a load has set the colours: a later menu file without colour lines keeps them.
  bool colours_loaded = false;

  // The listener of the walks, nullptr when nobody listens.
  MenuWalkListener* walk_listener = nullptr;

  // The line being judged while a choice body is walked, and where it begins in menu_file. The
  // prompt and password readers leave in them the first line after the lines they consumed.
  char line_buffer[kBodyPiece + 1] = {};
  long line_position = 0;
  // Set when the last read of a body line found the end of menu_file instead of a line.
  bool line_at_end = false;
  // The line of line_buffer as menu_file holds it: line_buffer has its text for the screen
  // (code page 437), these bytes what goes on to the system (a file name) or is compared exactly.
  std::string line_bytes;
  // The piece being read, kept apart from line_bytes until it has come whole.
  std::string next_bytes;
  // The batch being made from the choice's body: written into kt.bat in one piece when the
  // body ends, so that no typed answer is judged apart from the lines around it.
  platform::BatchText batch;

  // The answers %1 to %9. They live for the whole run of the program; each prompt block empties
  // them before it asks.
  char answers[kAnswers][kAnswerSize] = {};
  // True for an answer the user typed into a field (it goes into kt.bat quoted as one shell
  // word); false for a pick item, which is the menu author's own text.
  bool answer_typed[kAnswers] = {};
  // A chosen pick item as kt.bat gets it: in UTF-8, with every character the menu file holds,
  // also one that the screen shows as "?".
  std::string pick_answers[kAnswers];
  // The items of the pick list being shown, as the screen shows them and as the file holds them.
  char pick_items[kPickItems][kAnswerSize] = {};
  std::string pick_item_texts[kPickItems];

  HandOffTyping hand_off_typing = HandOffTyping::into_bios_data_area;
  // The calendar second whose scheduled choice has started (-1: none), so that a batch that
  // brings the menu back within that second does not start it again.
  int64_t served_second = -1;
};

extern MenuState menu_state;

inline constinit MenuModel& menu_model = menu_state.menu_model;
inline constinit char (&menu_file_name)[kMenuFileNameSize] = menu_state.menu_file_name;
inline constinit int8_t& last_page = menu_state.last_page;
inline constinit int (&page_line_of)[kMaxPages] = menu_state.page_line_of;
inline constinit platform::DosFile*& menu_file = menu_state.menu_file;
inline constinit platform::TextEncoding& menu_file_encoding = menu_state.menu_file_encoding;
inline constinit bool& colours_loaded = menu_state.colours_loaded;
inline constinit MenuWalkListener*& walk_listener = menu_state.walk_listener;
inline constinit char (&line_buffer)[kBodyPiece + 1] = menu_state.line_buffer;
inline constinit long& line_position = menu_state.line_position;
inline constinit bool& line_at_end = menu_state.line_at_end;
inline constinit std::string& line_bytes = menu_state.line_bytes;
inline constinit char (&answers)[kAnswers][kAnswerSize] = menu_state.answers;
inline constinit bool (&answer_typed)[kAnswers] = menu_state.answer_typed;
inline constinit std::string (&pick_answers)[kAnswers] = menu_state.pick_answers;
inline constinit HandOffTyping& hand_off_typing = menu_state.hand_off_typing;

}  // namespace kestro::menu
