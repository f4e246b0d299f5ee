// The picture of the debug panel: a row of tabs (one per view), a heading line and the lines of
// the selected view, drawn with the platform's fonts into a pixel buffer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "kuv/debug/debug_views.h"

namespace kuv {

constexpr int kDebugPanelWidth = 760;
constexpr int kDebugPanelHeight = 560;

struct DebugTab {
  std::string title;  // CP932
  bool shown = true;
  bool operator==(const DebugTab&) const = default;
};

struct DebugPanelContent {
  std::vector<DebugTab> tabs;
  int selected = -1;              // index into tabs, -1 none
  std::string heading;            // CP932
  std::vector<DebugLine> lines;   // the lines in view, scrolled already
  bool operator==(const DebugPanelContent&) const = default;
};

// Where a tab lies on the tab row: x from X0 up to X1.
struct DebugTabSpan {
  int x0 = 0, x1 = 0;
};

// How many content lines fit a panel HEIGHT pixels high.
int debug_panel_rows(int height);
// Draws CONTENT into PIXELS (WIDTH x HEIGHT); gives the tabs' places for clicks. The font state
// is put back afterwards.
std::vector<DebugTabSpan> debug_panel_draw(const DebugPanelContent& content, uint32_t* pixels, int width,
                                           int height);
// The tab under (X, Y), or -1.
int debug_panel_tab_at(const std::vector<DebugTabSpan>& tabs, int x, int y);

}  // namespace kuv
