/*
 * Paints the debug panel into a caller's pixel buffer and finds the tab under a click. One draw
 * sets the font, clears the buffer, then paints the tab row, the heading and as many lines as fit,
 * and returns the horizontal span of each tab. The caller keeps those spans and hands them to the
 * hit test later, so a click is matched against the tabs as they were drawn. No state is kept here
 * between calls except the platform's font settings, which are shared and therefore saved around
 * the drawing.
 */
#include "kuv/debug/debug_panel.h"

#include <algorithm>

#include "kuv/text/font_state.h"
#include "platform/font.h"

namespace kuv {
namespace {

constexpr int kFontSize = 14;
constexpr int kTabHeight = 26;
constexpr int kLineHeight = 18;
// 26 + 4 + 18 puts the first content line at y 48.
constexpr int kTop = kTabHeight + 4 + kLineHeight;  // the tabs, then the heading
constexpr int kMargin = 8;
constexpr int kIndexWidth = 60;   // the first cell of a table row
constexpr int kValueWidth = 84;   // every further cell

constexpr uint32_t kBackground = 0xFFF4F4F4u;
constexpr uint32_t kTabRow = 0xFFD8D8D8u;
constexpr uint32_t kTabSelected = 0xFFFFFFFFu;
constexpr uint32_t kTabBorder = 0xFF808080u;
constexpr uint32_t kText = 0xFF000000u;
constexpr uint32_t kDimText = 0xFF909090u;
constexpr uint32_t kHeadingText = 0xFF204080u;

void fill(uint32_t* pixels, int width, int height, int x0, int y0, int x1, int y1, uint32_t colour) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width);
  y1 = std::min(y1, height);
  for (int y = y0; y < y1; ++y) std::fill(pixels + static_cast<size_t>(y) * width + x0,
                                          pixels + static_cast<size_t>(y) * width + x1, colour);
}

void text(uint32_t* pixels, int width, int height, const std::string& cp932, int x, int y, uint32_t colour) {
  if (cp932.empty()) return;
  KuvFontSetColor(colour, colour);
  KuvFontDrawText(pixels, cp932.c_str(), x, y, width, height);
}

// Measures with the font set at the moment, so the result fits the drawing only after
// debug_panel_draw has chosen size and type. Empty or unmeasurable text counts as 0 wide.
int text_width(const std::string& cp932) {
  int32_t w = 0, h = 0;
  if (cp932.empty() || !KuvFontGetSize(cp932.c_str(), &w, &h)) return 0;
  return w;
}


std::vector<DebugTabSpan> draw_tabs(const DebugPanelContent& content, uint32_t* pixels, int width, int height) {
  std::vector<DebugTabSpan> spans;
  fill(pixels, width, height, 0, 0, width, kTabHeight, kTabRow);
  int x = 4;
  for (size_t i = 0; i < content.tabs.size(); ++i) {
    const DebugTab& tab = content.tabs[i];
    // 8 pixels of padding on each side: a title 40 wide at x 4 gives the span 4 to 60, and the
    // next tab starts at 62.
    const int w = text_width(tab.title) + 16;
    const bool selected = static_cast<int>(i) == content.selected;
    fill(pixels, width, height, x, 3, x + w, kTabHeight, kTabBorder);
    // Inset by one pixel at the left, top and right but not at the bottom, so the border stays
    // open toward the content.
    fill(pixels, width, height, x + 1, 4, x + w - 1, kTabHeight, selected ? kTabSelected : kTabRow);
    text(pixels, width, height, tab.title, x + 8, 6, tab.shown ? kText : kDimText);
    // Hidden views get a span too, which keeps span index and tab index equal; debug_panel_tab_at
    // relies on that.
    spans.push_back({x, x + w});
    x += w + 2;
  }
  return spans;
}

void draw_line(const DebugLine& line, int y, uint32_t* pixels, int width, int height) {
  for (size_t k = 0; k < line.size(); ++k) {
    if (line.size() == 1) {
      text(pixels, width, height, line[k], kMargin, y, kText);
      continue;
    }
    // A table row: the values right-aligned in their columns.
    const int right = kMargin + kIndexWidth + static_cast<int>(k) * kValueWidth - 8;
    const int x = k == 0 ? kMargin : right - text_width(line[k]);
    text(pixels, width, height, line[k], x, y, k == 0 ? kDimText : kText);
  }
}

}  // namespace

// A height of 560 leaves 508 pixels, which is 28 full lines; a panel too low for any line gives 0.
int debug_panel_rows(int height) { return std::max(0, (height - kTop - 4) / kLineHeight); }

std::vector<DebugTabSpan> debug_panel_draw(const DebugPanelContent& content, uint32_t* pixels, int width,
                                           int height) {
  if (!pixels || width <= 0 || height <= 0) return {};
  // Must stand before the font setters below, as it keeps the state they change.
  FontStateKeeper saved;
  KuvFontSetFontSize(kFontSize);
  KuvFontSetType(0);
  KuvFontSetEffect(0);
  fill(pixels, width, height, 0, 0, width, height, kBackground);
  std::vector<DebugTabSpan> spans = draw_tabs(content, pixels, width, height);
  text(pixels, width, height, content.heading, kMargin, kTabHeight + 4, kHeadingText);
  const int rows = std::min(debug_panel_rows(height), static_cast<int>(content.lines.size()));
  for (int i = 0; i < rows; ++i) draw_line(content.lines[i], kTop + i * kLineHeight, pixels, width, height);
  return spans;
}

int debug_panel_tab_at(const std::vector<DebugTabSpan>& tabs, int x, int y) {
  // Only the tab row reacts; the two pixel gaps between tabs give -1 as well.
  if (y < 0 || y >= kTabHeight) return -1;
  for (size_t i = 0; i < tabs.size(); ++i)
    if (x >= tabs[i].x0 && x < tabs[i].x1) return static_cast<int>(i);
  return -1;
}

}  // namespace kuv
