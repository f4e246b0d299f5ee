// The measuring routines of marked-up text, the line-start table, the ruby drawer and the
// wrapped save-slot text.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "platform/font.h"
#include "platform/log.h"
#include "text/markup.h"
#include "text/markup_scan.h"
#include "util/int32.h"

using namespace adv_markup;

namespace {

// The characters that may not begin a line.
constexpr uint16_t kLineStart[] = {
    0x8140, 0x8141, 0x8142, 0x8148, 0x8149, 0x8158, 0x815B, 0x815C, 0x8163, 0x816A, 0x8176, 0x8178,
    0x817A, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1, 0x82E1, 0x82E3, 0x82E5, 0x82EC, 0x8340,
    0x8342, 0x8344, 0x8346, 0x8348, 0x8362, 0x8383, 0x8385, 0x8387, 0x838E, 0x8395, 0x8396};

// The text without its link tags ("<d...>" and "</d>"), keeping what is between them.
std::string WithoutLinks(const char* text) {
  std::string out;
  for (const char* p = text; *p;) {
    if (StartsWith(p, "</d>")) {
      p += 4;
    } else if (StartsWith(p, "<d")) {
      p = AfterTagEnd(p);
    } else {
      // Whole units are copied, so a two-byte character is never split.
      const size_t n = ReadUnit(p).bytes;
      out.append(p, n);
      p += n;
    }
  }
  return out;
}

int32_t Clamp32(int64_t v) { return adv::ClampInt64(v, INT32_MIN, INT32_MAX); }

int32_t MeasuredWidth(const std::string& unit) {
  int32_t w = 0, h = 0;
  KuvFontGetSize(unit.c_str(), &w, &h);
  return w;
}

}  // namespace

// Expects the code as lead * 256 + trail, the form ReadUnit gives for a two-byte character.
int32_t AdvKinsokuCheck(uint32_t code) {
  return std::find(std::begin(kLineStart), std::end(kLineStart), code) != std::end(kLineStart) ? 1 : 0;
}

// Measures up to the unit that passes the width; that unit is included in the result. Tags add no
// width, and "<br>" does not end the measuring.
AdvTextExtent AdvTextMeasureLine(const char* text, int32_t fontSize, int32_t width, int32_t spacing) {
  // Sums in 64 bits: sizes and spacing come from scripts.
  int64_t w = 0, h = fontSize, size = fontSize;
  for (const char* p = text ? text : ""; *p;) {
    if (*p == '<') {
      if (StartsWith(p, "<s")) {
        size_t digits = 0;
        size = ReadDigits(p + 2, &digits);
        h = std::max(h, size);
        // Steps over the digits and the one byte after them, stopping at the terminator if the
        // text ends there.
        p += 2 + digits;
        if (*p) ++p;
      } else {
        p = AfterTagEnd(p);
      }
      continue;
    }
    const TextUnit unit = ReadUnit(p);
    p += unit.bytes;
    // With size 24 and spacing 2 a full-width unit adds 26 and another unit 14.
    w += (IsFullWidth(unit) ? size : size / 2) + spacing;
    if (w > width) {
      // A line-start character may hang past the box by one font size: with width 240 and size 24
      // it may end at 264.
      const bool may_hang = unit.kind == UnitKind::kDouble && AdvKinsokuCheck(unit.code) && w <= width + size;
      if (!may_hang) break;
    }
  }
  return AdvTextExtent{Clamp32(w), Clamp32(h)};
}

AdvTextExtent AdvTextMeasureLine(const char* text, int32_t fontSize, int32_t width) {
  return AdvTextMeasureLine(text, fontSize, width, AdvTextLayoutGet().charSpace);
}

// Counts plain bytes: a tag in the text would be measured as characters. With a font type other
// than 0 two bytes make one full cell, so "ab" at size 24 and spacing 2 is 26 wide, against 28
// with type 0.
int32_t AdvTextWidth(const char* text, int32_t size, int32_t spacing) {
  if (!text) return 0;
  if (KuvFontGetType() != 0) {
    return Clamp32(static_cast<int64_t>(std::strlen(text) / 2) * (static_cast<int64_t>(size) + spacing));
  }
  int64_t width = 0;
  for (const char* p = text; *p;) {
    const auto b0 = static_cast<uint8_t>(p[0]);
    // A lead byte at the very end counts as a single, so the loop cannot step past the terminator.
    if (IsLead(b0) && p[1] != 0) {
      width += static_cast<int64_t>(size) + spacing;
      p += 2;
    } else {
      width += size / 2 + static_cast<int64_t>(spacing);
      p += 1;
    }
  }
  return Clamp32(width);
}

int32_t AdvTextWidth(const char* text, int32_t size) { return AdvTextWidth(text, size, AdvTextLayoutGet().charSpace); }

// The text starts just after "<r", as in "ruby>base</r>". Without pixels the result is the ruby's
// width; with pixels it is the number of bytes up to and including the first ">".
int32_t AdvTextDrawRuby(uint32_t* pixels, const char* text, int32_t x, int32_t y, int32_t pitch, int32_t lines,
                        int32_t rubySize) {
  if (!text) return 0;
  const std::string copy = WithoutLinks(text);
  const size_t close = copy.find('>');
  const std::string ruby = copy.substr(0, close);
  if (!pixels) return AdvTextWidth(ruby.c_str(), rubySize);
  const char* raw_close = std::strchr(text, '>');
  // Counted in the caller's text, because removing link tags shifts positions in the copy.
  const auto skip = static_cast<int32_t>(raw_close ? raw_close - text + 1 : std::strlen(text));
  const std::string after = close == std::string::npos ? std::string() : copy.substr(close + 1);
  const size_t base_end = after.find("</r");
  if (base_end == std::string::npos) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "ruby error : not </r> : %s", after.c_str());
    return skip;
  }
  const std::string base = after.substr(0, base_end);
  // Centres the ruby over its base. Two base characters at 24 and three ruby characters at 10,
  // without spacing, give (48 - 30) / 2 = 9; a ruby wider than its base gives a negative offset.
  const int32_t offset = (AdvTextWidth(base.c_str(), KuvFontGetFontSize()) - AdvTextWidth(ruby.c_str(), rubySize)) / 2;
  if (rubySize > 0 && !ruby.empty()) {
    // The values returned by the two setters are set again after the draw, so the base text is
    // drawn in its own font.
    const int32_t type = KuvFontSetType(0);
    const int32_t size = KuvFontSetFontSize(rubySize);
    KuvFontDrawText(pixels, ruby.c_str(), std::max(x + offset, 0), y, pitch, lines);
    KuvFontSetFontSize(size);
    KuvFontSetType(type);
  }
  return skip;
}

// The destination must hold ADV_TEXT_BUFFER_SIZE bytes. It is zeroed first, which also supplies
// the terminator. Tags are dropped.
int32_t AdvTextWrapEllipsis(char* destination, const char* text, int32_t width, int32_t height, int32_t fontSize) {
  if (!destination) return 1;
  std::memset(destination, 0, ADV_TEXT_BUFFER_SIZE);
  if (!text) return 1;
  std::string out;
  std::vector<size_t> unit_starts;  // where each copied unit begins in out
  int64_t x = 0, y = 0;
  const size_t limit = ADV_TEXT_BUFFER_SIZE - 1;
  for (const char* p = text; *p;) {
    if (*p == '<') {
      p = AfterTagEnd(p);
      continue;
    }
    const TextUnit unit = ReadUnit(p);
    const std::string bytes(p, unit.bytes);
    p += unit.bytes;
    if (out.size() + bytes.size() + 1 > limit) break;  // room for a line feed or the ellipsis
    const int64_t w = IsFullWidth(unit) ? fontSize : MeasuredWidth(bytes);
    unit_starts.push_back(out.size());
    out += bytes;
    x += w;
    // Breaks after this unit when another of the same width would not fit: at size 24 and width
    // 100 the fourth unit ends at 96, and 96 + 24 passes 100.
    if (x + w > width) {
      y += static_cast<int64_t>(fontSize) + 2;
      x = 0;
      // With size 24 and height 52 the first break gives 26 + 26 = 52 and a second line; the next
      // gives 78 and ends in the ellipsis.
      if (y + fontSize + 2 > height) {  // 64-bit: the size is the caller's
        // The ellipsis takes the place of the last two bytes, removing whole units only.
        size_t cut = out.size();
        // One two-byte unit or two single bytes are removed, along with a line feed between them.
        while (!unit_starts.empty() && out.size() - cut < 2) {
          cut = unit_starts.back();
          unit_starts.pop_back();
        }
        out.resize(cut);
        out += "\x81\x63";
        break;
      }
      out += '\n';
    }
  }
  std::memcpy(destination, out.data(), std::min(out.size(), limit));
  return 1;
}
