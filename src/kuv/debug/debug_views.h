// Debug mode (--debug) and the debug views. A view is made by KuvDebugWindowCreate; it shows the
// table handed over for its id with KuvDebugSetData (count 32-bit values read through the word
// the engine points at), the output view (id 16) the last log lines, any other view nothing.
// In a window the views are tabs of one panel window (kuv/backend/sdl/debug_window.h), refreshed
// every frame; at a --debug-dump frame they are written to the log. Texts are CP932.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

enum { kDebugOutputView = 16 };

// One line of a view: its cells (a table row: the index of its first value, then the values).
using DebugLine = std::vector<std::string>;

// Every frame after the task steps, under the render lock: a --debug-dump frame logs the views,
// and an attached panel gets a new picture when what it shows has changed.
void debug_views_frame(int64_t frame);
// A log line for the output view (the log calls it in debug mode).
void debug_output_line(const std::string& cp932);
// Forgets every view, table, line and the panel state (KuvInit, KuvUninit).
void debug_views_reset();

// What view ID shows now: table rows of PER_ROW values, or its text lines.
std::vector<DebugLine> debug_view_lines(int id, int per_row);
// The lines a --debug-dump writes (without the frame's heading).
std::vector<std::string> debug_dump_lines();

// The panel window's side. The picture is 0xAARRGGBB, rows top-down.
struct DebugPanelPicture {
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
  uint64_t version = 0;  // grows with every new picture
};
// True while the panel is to be shown: debug mode, panel state 1 and at least one view.
bool debug_panel_wanted();
// The window of WIDTH x HEIGHT is there (drawing starts) or gone.
void debug_panel_attach(int width, int height);
void debug_panel_detach();
// Copies the picture when it is newer than VERSION.
bool debug_panel_take(uint64_t version, DebugPanelPicture* out);
// A click at panel pixel (X, Y): a tab selects its view and shows it when it was hidden.
void debug_panel_click(int x, int y);
// The wheel: positive moves toward later lines.
void debug_panel_scroll(int lines);
// The window's close button: the panel state becomes 0 (debug_window_set_state shows it again).
void debug_panel_close();

}  // namespace kuv
