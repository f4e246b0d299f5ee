// Shared pieces of the text fields and dialogs: bounded CP932 copies and the text box picture.
#include "kuv/input/text_entry.h"

#include <algorithm>
#include <cstring>

#include "kuv/text/font_state.h"
#include "os/text.h"
#include "platform/font.h"
#include "platform/sprite.h"

namespace kuv {
namespace {

// Measures, cuts and paints CP932 text for the input fields and dialogs. Both the bounded copy and
// the erase step through the text from the front, one or two bytes at a time. A lead byte that
// ends the text counts as one byte, so neither walk runs past it. The painter borrows the shared
// font settings while it draws.
size_t character_length(std::string_view text, size_t at) {
  return adv::os::is_sjis_lead(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

}  // namespace

int copy_text_bounded(std::string_view text, char* out, int size) {
  if (!out || size <= 0) return 0;
  size_t n = 0;
  while (n < text.size() && text[n]) {
    const size_t step = character_length(text, n);
    // One byte is reserved for the NUL: with size 3, an "A" before a double-byte character gives 1
    // + 2 > 2, so only the "A" is copied.
    if (n + step > static_cast<size_t>(size - 1)) break;
    n += step;
  }
  // An empty view (a field that does not exist) may have no data to copy from.
  if (n) std::memcpy(out, text.data(), n);
  out[n] = 0;
  return static_cast<int>(n);
}

void erase_last_character(std::string* text) {
  size_t last = 0;
  // Walks from the front because a trail byte can have the value of a lead byte.
  for (size_t at = 0; at < text->size(); at += character_length(*text, at)) last = at;
  if (!text->empty()) text->erase(last);
}

std::string typed_to_cp932(const std::string& utf8) { return adv::os::utf8_to_cp932(utf8); }

void draw_text_box(KuvHandle sprite, std::string_view text, int font_height, int font_type, bool focused) {
  int32_t info[92] = {};
  if (!KuvSpriteGetInfo(sprite, reinterpret_cast<uint32_t*>(info))) return;
  const int32_t w = info[KUV_INFO_WIDTH], h = info[KUV_INFO_HEIGHT];
  KuvSpritePaint(sprite, nullptr, focused ? 0xFF3070C0u : 0xFF606060u);
  const int32_t inner[4] = {1, 1, w - 1, h - 1};
  KuvSpritePaint(sprite, inner, 0xFFF8F8F8u);
  FontStateKeeper keep;
  KuvFontSetFontSize(std::clamp(font_height, 1, 512));
  KuvFontSetType(font_type == 1 ? 1 : 0);
  KuvFontSetEffect(0);
  KuvFontSetColor(0xFF000000u, 0xFF000000u);
  const int32_t size = KuvFontGetFontSize();
  // A single line is centred (16-pixel font, 30-pixel box: y = 7); text with a line feed starts
  // near the top.
  int32_t y = text.find('\n') == std::string_view::npos ? std::max(0, (h - size) / 2) : 2;
  size_t start = 0;
  while (start <= text.size() && y < h) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) KuvSpriteCreateTextEx(sprite, line.c_str(), 4, y, -1);
    y += size + 2;
    start = end + 1;
  }
}

}  // namespace kuv
