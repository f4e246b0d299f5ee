// The markup renderer on random text: drawn into a sprite with a reveal mask and measured
// without one, under settings from the front of the input; then the expansion of player-name
// and memory marks, the line measure and the wrapped slot text.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kuv/text/text.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "text/markup.h"

namespace {

struct Settings {
  int32_t width, height, font_size, ruby_size;
  AdvMarkupEnv env;
};

Settings ReadSettings(fuzz::Input& in) {
  Settings s;
  s.width = in.u8() * 4;
  s.height = in.u8() * 2;
  s.font_size = static_cast<int8_t>(in.u8());  // negative and zero sizes too
  s.ruby_size = in.u8() % 40;
  const uint8_t flags = in.u8();
  s.env.fastSkip = (flags & 1) != 0;
  s.env.layout.lineInterval = static_cast<int8_t>(in.u8());
  s.env.layout.widthOffset = static_cast<int8_t>(in.u8());
  s.env.layout.heightOffset = static_cast<int8_t>(in.u8());
  s.env.layout.charSpace = static_cast<int8_t>(in.u8());
  s.env.layout.stepMode = (flags >> 1) & 1;
  s.env.layout.rubyFlag = (flags >> 2) & 1;
  s.env.reveal = AdvTextRevealMode{(flags >> 3) & 1, (flags >> 4) & 1, (flags >> 5) & 1};
  return s;
}

void Render(const Settings& s, const char* text) {
  static const KuvHandle renderer = KuvRenderInit();
  const int32_t w = s.width + 32, h = s.height + 32;
  const KuvHandle sprite = KuvSpriteCreate(renderer, w, h, 100);
  int32_t line_unit = s.font_size;
  AdvMarkupMask mask{&line_unit, s.width + 8};
  int32_t x = 0, y = 0;
  const AdvTextColours colours{0x00FFFFFF, 0x00000000};
  AdvTextRenderMarkupEx(s.env, sprite, text, &x, &y, s.width, s.height, s.font_size, s.ruby_size, colours, &mask);
  x = 0;
  y = 0;
  AdvTextRenderMarkupEx(s.env, 0, text, &x, &y, s.width, s.height, s.font_size, s.ruby_size, colours, nullptr);
  if (sprite) KuvSpriteRelease(renderer, sprite);
  AdvGlyphRectList().clear();
  AdvGlyphRectDoneList().clear();
}

void Expand(const char* text) {
  static const char kName[32] = "\x82\xa0\x82\xa2name";  // CP932 text and ASCII
  static int32_t memory[64] = {1, -2, 30000, 0x7FFFFFFF, static_cast<int32_t>(0x80000000)};
  AdvExpandEnv env;
  env.playerName = kName;
  env.playerNameLength = 8;
  env.playerNameCapacity = sizeof kName;
  env.systemMemory = memory;
  env.systemMemorySize = 64;
  env.userMemory = memory;
  env.userMemorySize = 32;
  env.tempMemory = memory;
  env.tempMemorySize = 5;
  std::vector<char> out(ADV_TEXT_BUFFER_SIZE);
  AdvTextExpandEx(env, out.data(), out.size(), text);
  AdvTextExpandEx(env, out.data(), 7, text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  static const bool box_font = [] {
    kuv::text_use_box_font(true);
    return true;
  }();
  (void)box_font;
  fuzz::Input in(data, size);
  const Settings s = ReadSettings(in);
  // Message text lives in 4096-byte buffers, NUL-terminated.
  std::string text(reinterpret_cast<const char*>(in.rest()), std::min<size_t>(in.rest_size(), 4095));
  text = text.c_str();
  kuv::text_reset_state();
  kuv::text_use_box_font(true);
  Render(s, text.c_str());
  Expand(text.c_str());
  (void)AdvTextMeasureLine(text.c_str(), s.font_size, s.width, s.env.layout.charSpace);
  (void)AdvTextWidth(text.c_str(), s.font_size);
  std::vector<char> wrapped(ADV_TEXT_BUFFER_SIZE);
  AdvTextWrapEllipsis(wrapped.data(), text.c_str(), s.width, s.height, s.font_size);
  return 0;
}
