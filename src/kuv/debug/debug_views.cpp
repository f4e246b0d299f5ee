// The debug family of the platform functions and the state behind the debug views.
#include "kuv/debug/debug_views.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "kuv/core/log.h"
#include "kuv/core/options.h"
#include "kuv/debug/debug_panel.h"
#include "platform/debug.h"
#include "platform/log.h"

namespace kuv {
namespace {

constexpr size_t kOutputLines = 1000;  // the output view keeps the last lines
constexpr int kMaxTableCount = 1 << 16;
// Eight values and the index cell fill the width of the drawn panel; the log dump has no such
// limit and uses 16.
constexpr int kPanelPerRow = 8;
constexpr int kDumpPerRow = 16;

struct View {
  int id = 0;
  std::string title;  // CP932
  bool shown = true;
  int scroll = 0;     // first line shown (the output view: lines up from its end)
};

// A table handed over: the word at HOLDER holds the address of COUNT 32-bit values.
struct Table {
  // Only the address is kept, not the values: each display reads through it again and so shows
  // current data. The word must stay readable until the table is replaced, erased or reset.
  const void* holder = nullptr;
  int count = 0;
};

// The mutex guards every field. Helpers ending in _locked expect the caller to hold it, and since
// it is not recursive they must not call the public functions that take it.
struct DebugState {
  std::mutex mutex;
  // Views are only appended or cleared together, so an index stays valid as a tab number and as
  // the selection until a reset.
  std::vector<View> views;   // in the order they were made
  // Keyed by view id but independent of the views: a table may arrive before its view is made.
  std::map<int, Table> tables;
  const void* ebp = nullptr;  // words that hold the addresses of ebp and esp
  const void* esp = nullptr;
  int panel_state = 1;
  std::deque<std::string> output;
  int selected = -1;          // index into views
  // The panel window.
  bool attached = false;
  DebugPanelPicture picture;
  // What the current picture shows; draw_panel compares against it to skip needless drawing.
  DebugPanelContent drawn;
  std::vector<DebugTabSpan> tabs;
};

// Built on first use, so a log line that arrives early finds a working state.
DebugState& state() {
  static DebugState instance;
  return instance;
}

bool debug_mode() { return options().debug; }

// The pointer leads into the vector and ends with the next view added; use it only under the lock.
View* find_view(DebugState& s, int id) {
  for (View& v : s.views)
    if (v.id == id) return &v;
  return nullptr;
}

// The value the word at HOLDER points at (0 without one).
int32_t word_through(const void* holder) {
  // Two steps: the word at holder gives an address, and that address gives the value. A null at
  // either step yields 0. Copying the bytes avoids any demand on alignment.
  if (!holder) return 0;
  const void* address = nullptr;
  std::memcpy(&address, holder, sizeof address);
  if (!address) return 0;
  int32_t value = 0;
  std::memcpy(&value, address, sizeof value);
  return value;
}

// The holder is not null here, because KuvDebugSetData erases the table instead of storing a null.
const void* table_address(const Table& table) {
  const void* address = nullptr;
  std::memcpy(&address, table.holder, sizeof address);
  return address;
}

int table_line_count(const Table& table, int per_row) {
  // Rounded up: 20 values at 8 a line take (20 + 7) / 8 = 3 lines. Without an address the count is
  // 1, for the "(no table)" line that table_lines gives.
  return table_address(table) ? (table.count + per_row - 1) / per_row : 1;
}

// Lines FIRST to FIRST + LIMIT of a table, PER_ROW values a line.
std::vector<DebugLine> table_lines(const Table& table, int per_row, int first = 0, int limit = INT_MAX) {
  std::vector<DebugLine> lines;
  const void* address = table_address(table);
  if (!address) return {DebugLine{"(no table)"}};
  const auto* bytes = static_cast<const unsigned char*>(address);
  // Added in 64 bits, since the default limit is INT_MAX and any first above 0 would overflow an
  // int.
  const int end = static_cast<int>(std::min<int64_t>(table_line_count(table, per_row), int64_t{first} + limit));
  for (int row = first; row < end; ++row) {
    const int start = row * per_row;
    char index[16];
    std::snprintf(index, sizeof index, "[%04d]", start);
    DebugLine line{index};
    // The last line may be short: with 20 values at 8 a line, row 2 is labelled [0016] and holds
    // values 16 to 19.
    for (int i = start; i < std::min(table.count, start + per_row); ++i) {
      int32_t value = 0;
      std::memcpy(&value, bytes + static_cast<size_t>(i) * sizeof value, sizeof value);
      line.push_back(std::to_string(value));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

int line_count_locked(const DebugState& s, int id, int per_row) {
  // A table goes before the log text, so handing one over for the output view's id replaces its
  // lines. lines_locked uses the same order; the two must agree or scrolling would be computed for
  // other content.
  const auto table = s.tables.find(id);
  if (table != s.tables.end()) return table_line_count(table->second, per_row);
  return id == kDebugOutputView ? static_cast<int>(s.output.size()) : 0;
}

// Lines FIRST to FIRST + LIMIT of view ID.
std::vector<DebugLine> lines_locked(DebugState& s, int id, int per_row, int first = 0, int limit = INT_MAX) {
  const auto table = s.tables.find(id);
  if (table != s.tables.end()) return table_lines(table->second, per_row, first, limit);
  std::vector<DebugLine> lines;
  if (id == kDebugOutputView) {
    const int end = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(s.output.size()), int64_t{first} + limit));
    for (int i = first; i < end; ++i) lines.push_back(DebugLine{s.output[static_cast<size_t>(i)]});
  }
  return lines;
}

std::string heading_locked(const DebugState& s) {
  return "ebp " + std::to_string(word_through(s.ebp)) + "  esp " + std::to_string(word_through(s.esp));
}

std::string quoted(const View& v) {
  return "debug view " + std::to_string(v.id) + " \"" + v.title + "\"";
}

// Hidden views get one line and no data. Of the output view only the number of lines is given, as
// its text came from the log this dump is written to.
std::vector<std::string> dump_locked(DebugState& s) {
  std::vector<std::string> out;
  if (s.views.empty()) return {"debug views: none"};
  out.push_back("debug views: " + heading_locked(s));
  for (const View& v : s.views) {
    const std::string name = quoted(v);
    if (!v.shown) {
      out.push_back(name + " hidden");
      continue;
    }
    const auto table = s.tables.find(v.id);
    if (table != s.tables.end()) {
      out.push_back(name + " table of " + std::to_string(table->second.count) + " values");
      for (const DebugLine& line : table_lines(table->second, kDumpPerRow)) {
        std::string text = "debug view " + std::to_string(v.id);
        for (const std::string& cell : line) text += " " + cell;
        out.push_back(text);
      }
    } else if (v.id == kDebugOutputView) {
      out.push_back(name + " text of " + std::to_string(s.output.size()) + " lines");
    } else {
      out.push_back(name + " nothing handed over");
    }
  }
  return out;
}

// The selected view's lines that fit the panel, from its scroll position.
std::vector<DebugLine> lines_in_view(DebugState& s, View& v) {
  const int rows = debug_panel_rows(s.picture.height);
  const int total = line_count_locked(s, v.id, kPanelPerRow);
  const int most = std::max(0, total - rows);
  v.scroll = std::clamp(v.scroll, 0, most);
  // The output view follows its end; scrolling goes back from there.
  const int first = v.id == kDebugOutputView && !s.tables.count(v.id) ? most - v.scroll : v.scroll;
  return lines_locked(s, v.id, kPanelPerRow, first, rows);
}

DebugPanelContent panel_content_locked(DebugState& s) {
  DebugPanelContent content;
  // When the selection is missing or its view was hidden, the first shown view takes over; with
  // none shown it becomes -1 and the panel has no lines.
  if (s.selected < 0 || s.selected >= static_cast<int>(s.views.size()) || !s.views[s.selected].shown) {
    s.selected = -1;
    for (size_t i = 0; i < s.views.size() && s.selected < 0; ++i)
      if (s.views[i].shown) s.selected = static_cast<int>(i);
  }
  for (const View& v : s.views) content.tabs.push_back({v.title, v.shown});
  content.selected = s.selected;
  content.heading = heading_locked(s);
  if (s.selected >= 0) content.lines = lines_in_view(s, s.views[s.selected]);
  return content;
}

// Works in three steps: gather the content under the lock, draw without it, then take it again to
// publish the picture together with its content and tab spans.
void draw_panel() {
  DebugState& s = state();
  DebugPanelContent content;
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.attached || s.panel_state == 0) return;
    content = panel_content_locked(s);
    // Equal content keeps the old picture. Version 0 means nothing has been drawn yet, so an empty
    // panel still gets its first picture.
    if (content == s.drawn && s.picture.version != 0) return;
    width = s.picture.width;
    height = s.picture.height;
  }
  pixels.assign(static_cast<size_t>(width) * height, 0);
  // Drawn without the state's lock: the font calls may log, and the log feeds the output view.
  std::vector<DebugTabSpan> tabs = debug_panel_draw(content, pixels.data(), width, height);
  std::lock_guard<std::mutex> lock(s.mutex);
  // The window may have gone or changed size while the lock was free; a picture of the old size is
  // then dropped, and the next frame draws anew.
  if (!s.attached || s.picture.width != width || s.picture.height != height) return;
  s.picture.pixels = std::move(pixels);
  s.picture.version += 1;
  s.drawn = std::move(content);
  s.tabs = std::move(tabs);
}

}  // namespace

void debug_views_frame(int64_t frame) {
  if (!debug_mode()) return;
  const std::vector<int64_t>& dumps = options().debug_dumps;
  if (std::find(dumps.begin(), dumps.end(), frame) != dumps.end()) {
    // The lines are collected first and the lock is free again before they are logged: in debug
    // mode each log line comes back through debug_output_line, which takes the same mutex and
    // would otherwise deadlock.
    std::vector<std::string> lines = debug_dump_lines();
    log_line(KUV_LOG_NOTICE, "debug dump at frame " + std::to_string(frame));
    for (const std::string& line : lines) log_line(KUV_LOG_NOTICE, line);
  }
  draw_panel();
}

// Takes the state's mutex, so nothing that may log can be called while holding it.
void debug_output_line(const std::string& cp932) {
  DebugState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.output.push_back(cp932);
  if (s.output.size() > kOutputLines) s.output.pop_front();
}

void debug_views_reset() {
  DebugState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  const bool attached = s.attached;
  // Saved because the picture is replaced below, and draw_panel takes the size of the next one
  // from it.
  const int width = s.picture.width, height = s.picture.height;
  s.views.clear();
  s.tables.clear();
  s.ebp = s.esp = nullptr;
  s.panel_state = 1;
  s.output.clear();
  s.selected = -1;
  s.picture = DebugPanelPicture();
  s.drawn = DebugPanelContent();
  s.tabs.clear();
  // A window that is open stays attached.
  s.attached = attached;
  s.picture.width = width;
  s.picture.height = height;
}

std::vector<DebugLine> debug_view_lines(int id, int per_row) {
  DebugState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // A per_row below 1 is raised to 1, as table_line_count divides by it.
  return lines_locked(s, id, std::max(1, per_row));
}

std::vector<std::string> debug_dump_lines() {
  DebugState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return dump_locked(s);
}

bool debug_panel_wanted() {
  if (!debug_mode()) return false;
  DebugState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Hidden views count as well: the panel stays open with all of them hidden, so a click on a tab
  // can bring one back.
  return s.panel_state != 0 && !s.views.empty();
}

void debug_panel_attach(int width, int height) {
  DebugState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // A width or height of 0 or less leaves the panel detached, and draw_panel then does nothing.
  s.attached = width > 0 && height > 0;
  s.picture = DebugPanelPicture();
  s.picture.width = width;
  s.picture.height = height;
  s.drawn = DebugPanelContent();
}

void debug_panel_detach() {
  DebugState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.attached = false;
  s.picture = DebugPanelPicture();
}

bool debug_panel_take(uint64_t version, DebugPanelPicture* out) {
  DebugState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The first picture has version 1, so a caller that starts with 0 gets it. When false is
  // returned, out is untouched.
  if (s.picture.version <= version || s.picture.pixels.empty()) return false;
  *out = s.picture;
  return true;
}

void debug_panel_click(int x, int y) {
  DebugState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  const int tab = debug_panel_tab_at(s.tabs, x, y);
  // The spans belong to the last published picture. A reset during drawing can leave spans for
  // views that are gone, hence the check against the current list.
  if (tab < 0 || tab >= static_cast<int>(s.views.size())) return;
  s.views[tab].shown = true;
  s.selected = tab;
}

void debug_panel_scroll(int lines) {
  DebugState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.selected < 0 || s.selected >= static_cast<int>(s.views.size())) return;
  View& v = s.views[s.selected];
  // The output view counts back from its end, so the wheel moves it the other way.
  v.scroll += v.id == kDebugOutputView && !s.tables.count(v.id) ? -lines : lines;
  // Only the lower end is held here; lines_in_view applies the upper one, where the number of rows
  // is known.
  v.scroll = std::max(0, v.scroll);
}

void debug_panel_close() {
  DebugState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Views, tables and scroll positions stay, so setting the state to 1 brings the panel back with
  // them.
  s.panel_state = 0;
}

}  // namespace kuv

extern "C" int KuvDebugIs(void) { return kuv::debug_mode() ? 1 : 0; }

// The address is that of the word holding the table's address, not of the values. A null removes
// the table, a second call for an id replaces the first, and a negative count becomes 0.
extern "C" void KuvDebugSetData(int id, void* address, int count) {
  if (!kuv::debug_mode()) return;
  kuv::DebugState& s = kuv::state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!address) {
    s.tables.erase(id);
    return;
  }
  s.tables[id] = kuv::Table{address, std::clamp(count, 0, kuv::kMaxTableCount)};
}

// Stored unread; the value is looked up when a heading is built, and null makes it show 0.
extern "C" void KuvDebugSetEBP(void* address) {
  if (!kuv::debug_mode()) return;
  std::lock_guard<std::mutex> lock(kuv::state().mutex);
  kuv::state().ebp = address;
}

extern "C" void KuvDebugSetESP(void* address) {
  if (!kuv::debug_mode()) return;
  std::lock_guard<std::mutex> lock(kuv::state().mutex);
  kuv::state().esp = address;
}

extern "C" int KuvDebugWindowCreate(int id, const char* title, int /*type: one kind of view here*/) {
  if (!kuv::debug_mode()) return 0;
  kuv::DebugState& s = kuv::state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // An id already in use keeps its tab position but gets the new title, is shown again and scrolls
  // back to 0. Its table is stored apart and is not touched.
  kuv::View* view = kuv::find_view(s, id);
  if (!view) {
    s.views.push_back(kuv::View{});
    view = &s.views.back();
  }
  *view = kuv::View{id, title ? title : "", true, 0};
  return 1;
}

extern "C" void KuvDebugWindowToggleControl(int id) {
  if (!kuv::debug_mode()) return;
  kuv::DebugState& s = kuv::state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // An unknown id is ignored. Hiding the selected view makes the next panel update choose another.
  if (kuv::View* view = kuv::find_view(s, id)) view->shown = !view->shown;
}

extern "C" int KuvDebugWindowGetState(void) {
  // Outside debug mode the answer is 0, the same as for a closed panel.
  if (!kuv::debug_mode()) return 0;
  std::lock_guard<std::mutex> lock(kuv::state().mutex);
  return kuv::state().panel_state;
}

extern "C" void KuvDebugWindowSetState(int state) {
  if (!kuv::debug_mode()) return;
  std::lock_guard<std::mutex> lock(kuv::state().mutex);
  kuv::state().panel_state = state != 0 ? 1 : 0;
}
