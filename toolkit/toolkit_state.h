// The toolkit's globals in one record, which the program's start and each test put back with
// `= {}`. The routines and their callers reach each global by its own name.
#pragma once

#include <cstdint>

namespace kestro::toolkit {

struct VideoContext {
  uint8_t video_page = 0;
  uint16_t video_seg = 0xB800;
  uint8_t snow_check = 0;
  uint8_t cursor_start = 0;
  uint8_t cursor_end = 0;
  uint8_t beep_on = 1;
};

struct ToolkitState {
  VideoContext video;
  // The outcome of the last routine that reports one.
  uint8_t tk_status = 0;
  // The number of entries the last scan_tree found.
  uint16_t tree_count = 0;
  // Set from the program's variant: true where the BIOS twins draw.
  bool bios_twins = false;
};

extern ToolkitState toolkit_state;

inline constinit VideoContext& video = toolkit_state.video;
inline constinit uint8_t& tk_status = toolkit_state.tk_status;
inline constinit uint16_t& tree_count = toolkit_state.tree_count;
inline constinit bool& bios_twins = toolkit_state.bios_twins;

}  // namespace kestro::toolkit
