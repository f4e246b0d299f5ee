// The process-wide state of the text drawing: glyph rectangle lists, layout settings, reveal mode.
#include <algorithm>

#include "text/markup.h"
#include "util/int32.h"

// Holds the text state shared by the whole process in function-local statics, handed out by
// reference so that a change is seen by all callers, and derives ruby room and reveal times from
// it.
std::vector<AdvGlyphRect>& AdvGlyphRectList() {
  static std::vector<AdvGlyphRect> list;
  return list;
}

std::vector<AdvGlyphRect>& AdvGlyphRectDoneList() {
  static std::vector<AdvGlyphRect> list;
  return list;
}

AdvTextLayout& AdvTextLayoutGet() {
  static AdvTextLayout layout{0, 0, 0, 0, 0, 1};
  return layout;
}

AdvTextRevealMode& AdvTextRevealModeGet() {
  static AdvTextRevealMode mode{0, 1, 0};
  return mode;
}

int32_t AdvTextRubyLine(int32_t rubySize) {
  if (rubySize == 0) return 0;
  return adv::WrapAdd(rubySize, AdvTextLayoutGet().rubyFlag ? 1 : -2);
}

// A unit below 1 counts as 1, which avoids division by zero.
int32_t AdvTextPerUnit(int32_t length, int32_t unit) { return length / std::max(unit, 1); }

int32_t AdvTextTimeFor(int32_t length, int32_t unit, int32_t speed) {
  return adv::WrapMul(AdvTextPerUnit(length, unit), speed);
}
