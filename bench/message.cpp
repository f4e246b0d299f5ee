// The frame cost of a revealing 3-line message on a 1280 x 720 screen with an opaque background:
// each frame of the reveal runs the glyph reveal over the text sprite and composes; the
// reference composes the same frame with the text already drawn, touching the text sprite so
// that the compositor redraws the same area. Also the frame once the message is revealed
// (nothing touched). Prints wall time per frame and the ratio (target: revealing adds < 20 %).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "core/sjis_text.h"
#include "kuv/core/hooks.h"
#include "kuv/text/text.h"
#include "platform/font.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "text/glyph_reveal.h"
#include "text/markup.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kFontSize = 24;
constexpr int kBoxWidth = 1000, kBoxHeight = 100;
constexpr int kFrames = 240;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Message() {
  const char* utf8 = reinterpret_cast<const char*>(
      u8"遠い山の向こうに小さな村があった。村の人々は朝早く起きて畑を耕し、夕方には川で魚を釣って"
      u8"暮らしていた。一人の少年が古い地図を見つけたのは、ある雨の日のことだった。地図には見たこともない"
      u8"島が描かれていて、その中央に赤い印がついていた。");
  return AdvUtf8ToSjis(utf8);
}

template <typename Step>
double PerFrame(Step step) {
  const double start = Now();
  for (int i = 0; i < kFrames; ++i) {
    step(i);
    kuv::render_compose();
  }
  return (Now() - start) / kFrames;
}

}  // namespace

int main() {
  kuv::text_reset_state();
  kuv::render_start(kWidth, kHeight);
  const KuvHandle renderer = KuvRenderInit();
  KuvRenderSetActive(renderer);
  const KuvHandle back = KuvSpriteCreate(renderer, kWidth, kHeight, 5000);
  KuvSpritePaint(back, nullptr, 0xFF304060);
  KuvSpriteViewCtrl(back, 1);
  const KuvHandle text = KuvSpriteCreate(renderer, 1024, 128, 4867);
  KuvSpriteSetPos(text, 140, 560, 0);
  KuvSpriteViewCtrl(text, 1);

  AdvGlyphMask mask{};
  AdvGlyphMaskAlloc(kBoxWidth + kFontSize, kBoxHeight, kFontSize, 0, &mask);
  const AdvMarkupMask view{&mask.lLineUnit, mask.lStride};
  const std::string message = Message();
  int32_t x = 0, y = 0;
  const int32_t length = AdvTextRenderMarkupEx(AdvMarkupEnv{}, text, message.c_str(), &x, &y, kBoxWidth, kBoxHeight,
                                               kFontSize, 0, AdvTextColours{0x00FFFFFF, 0}, &view);
  const int lines = y / kFontSize + 1;
  for (int i = 0; i < 10; ++i) kuv::render_compose();

  // Each figure is the best of five runs, the runs of the three interleaved (the machine is shared).
  double drawn = 1e9, revealing = 1e9, revealed = 1e9;
  for (int run = 0; run < 5; ++run) {
    AdvGlyphReveal(text, &mask, length + 64);
    drawn = std::min(drawn, PerFrame([&](int) {
      int32_t pitch = 0, rows = 0;
      KuvSpriteLock(text, &pitch, &rows);
      KuvSpriteUnlock(text);
    }));
    AdvGlyphMaskCaptureEx(text, &mask, false);
    revealing = std::min(revealing, PerFrame([&](int i) {
      AdvGlyphReveal(text, &mask, static_cast<int32_t>((static_cast<int64_t>(length) + 64) * (i + 1) / kFrames));
    }));
    revealed = std::min(revealed, PerFrame([](int) {}));
  }

  std::printf("message: %zu bytes, %d lines, reveal length %d; screen %dx%d, text sprite 1024x128\n", message.size(),
              lines, length, kWidth, kHeight);
  std::printf("frame, text already drawn (sprite touched): %8.1f us\n", drawn * 1e6);
  std::printf("frame, revealing:                           %8.1f us\n", revealing * 1e6);
  std::printf("frame, once revealed (nothing touched):     %8.1f us\n", revealed * 1e6);
  std::printf("revealing / drawn:                          %8.2f (target < 1.20)\n", revealing / drawn);
  AdvGlyphMaskFree(&mask);
  KuvSpriteRelease(renderer, text);
  KuvSpriteRelease(renderer, back);
  kuv::render_stop();
  return 0;
}
