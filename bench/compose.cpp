// Composing a 1280x720 frame: 8 full-screen layers (4 opaque at the back, 4 with alpha in front)
// and 40 small alpha sprites of 64x64, first with every sprite changed each frame, then with
// nothing changed. In the same run, the references: copying the bytes of all those pictures once
// (the memory-bandwidth bound) and pixman compositing the same stack with OVER (pixman is loaded
// at run time, so only this program needs it). Prints the median time of each and the ratios.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "kuv/core/hooks.h"
#include "kuv/render/store.h"
#include "platform/all.h"

namespace {

constexpr int kW = 1280, kH = 720, kLayers = 8, kSmall = 40, kSmallSide = 64, kRuns = 41;

uint32_t g_clock = 1000;
uint32_t clock_now() { return g_clock; }

double median_ms(const std::function<void()>& f) {
  for (int i = 0; i < 3; ++i) f();
  std::vector<double> t;
  for (int i = 0; i < kRuns; ++i) {
    auto a = std::chrono::steady_clock::now();
    f();
    t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Pixels valid both as straight and as premultiplied alpha (colour <= alpha).
std::vector<uint32_t> picture(int w, int h, bool opaque, int seed) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t a = opaque ? 255 : static_cast<uint32_t>((x + 3 * y + seed * 17) & 255);
      uint32_t c = (static_cast<uint32_t>(x * 7 + y * 3 + seed * 41) & 255) * a / 255;
      px[static_cast<size_t>(y) * w + x] = (a << 24) | (c << 16) | ((c / 2) << 8) | (a - c / 3);
    }
  return px;
}

struct Layer {
  std::vector<uint32_t> px;
  int w, h, x, y;
};

std::vector<Layer> stack() {
  std::vector<Layer> layers;
  for (int i = 0; i < kLayers; ++i) layers.push_back({picture(kW, kH, i < 4, i), kW, kH, 0, 0});
  for (int i = 0; i < kSmall; ++i)
    layers.push_back({picture(kSmallSide, kSmallSide, false, 100 + i), kSmallSide, kSmallSide,
                      (i % 10) * 120 + 20, (i / 10) * 160 + 40});
  return layers;
}

// The few pixman calls used, as its C interface defines them.
struct pixman_image_t;
constexpr int PIXMAN_OP_OVER = 3;
constexpr int PIXMAN_a8r8g8b8 = (32 << 24) | (2 << 16) | (8 << 12) | (8 << 8) | (8 << 4) | 8;

struct Pixman {
  pixman_image_t* (*create)(int format, int width, int height, uint32_t* bits, int stride);
  void (*composite)(int op, pixman_image_t* src, pixman_image_t* mask, pixman_image_t* dst, int32_t sx,
                    int32_t sy, int32_t mx, int32_t my, int32_t dx, int32_t dy, int32_t w, int32_t h);
  int (*unref)(pixman_image_t* image);
  bool load() {
    void* lib = dlopen("libpixman-1.so.0", RTLD_NOW);
    if (!lib) return false;
    create = reinterpret_cast<decltype(create)>(dlsym(lib, "pixman_image_create_bits"));
    composite = reinterpret_cast<decltype(composite)>(dlsym(lib, "pixman_image_composite32"));
    unref = reinterpret_cast<decltype(unref)>(dlsym(lib, "pixman_image_unref"));
    return create && composite && unref;
  }
};

}  // namespace

int main() {
  std::vector<Layer> layers = stack();
  size_t bytes = 0;
  for (const Layer& l : layers) bytes += l.px.size() * 4;

  // Our compositor.
  kuv::render::set_clock_for_test(&clock_now);
  kuv::render_start(kW, kH);
  std::vector<KuvHandle> sprites;
  for (size_t i = 0; i < layers.size(); ++i) {
    const Layer& l = layers[i];
    KuvHandle s = KuvSpriteCreate(0, l.w, l.h, 9000 - static_cast<int32_t>(i));
    int32_t pitch, lines;
    uint32_t* px = KuvSpriteLock(s, &pitch, &lines);
    std::memcpy(px, l.px.data(), l.px.size() * 4);
    KuvSpriteUnlock(s);
    KuvSpriteSetPos(s, static_cast<float>(l.x), static_cast<float>(l.y), 0);
    KuvSpriteViewCtrl(s, 1);
    sprites.push_back(s);
  }
  int flip = 0;
  double full = median_ms([&] {
    flip ^= 1;
    for (KuvHandle s : sprites) KuvSpriteSetCenterOffset(s, flip, 0);  // changed, drawn the same
    kuv::render_compose();
  });
  double still = median_ms([&] { kuv::render_compose(); });
  // One opaque full-screen layer zoomed and turned a little (the general, sampled path).
  for (size_t i = 1; i < sprites.size(); ++i) KuvSpriteViewCtrl(sprites[i], 0);
  KuvSpriteSetScale(sprites[0], 1.1f, 1.1f);
  KuvSpriteSetRotateEx(sprites[0], 0, 0, 5);
  double turned = median_ms([&] {
    flip ^= 1;
    KuvSpriteSetCenterOffset(sprites[0], flip, 0);
    kuv::render_compose();
  });
  KuvSpriteSetRotateEx(sprites[0], 0, 0, 0);
  double zoomed = median_ms([&] {
    flip ^= 1;
    KuvSpriteSetCenterOffset(sprites[0], flip, 0);
    kuv::render_compose();
  });

  // The bandwidth bound: every picture's bytes copied once.
  std::vector<uint32_t> frame(static_cast<size_t>(kW) * kH);
  double copy = median_ms([&] {
    for (const Layer& l : layers)
      for (int y = 0; y < l.h; ++y)
        std::memcpy(frame.data() + static_cast<size_t>(l.y + y) * kW + l.x, l.px.data() + static_cast<size_t>(y) * l.w,
                    static_cast<size_t>(l.w) * 4);
  });

  Pixman pixman{};
  double reference = 0;
  if (pixman.load()) {
    pixman_image_t* dst = pixman.create(PIXMAN_a8r8g8b8, kW, kH, frame.data(), kW * 4);
    std::vector<pixman_image_t*> src;
    for (Layer& l : layers) src.push_back(pixman.create(PIXMAN_a8r8g8b8, l.w, l.h, l.px.data(), l.w * 4));
    reference = median_ms([&] {
      for (size_t i = 0; i < layers.size(); ++i)
        pixman.composite(PIXMAN_OP_OVER, src[i], nullptr, dst, 0, 0, 0, 0, layers[i].x, layers[i].y, layers[i].w,
                         layers[i].h);
    });
    for (pixman_image_t* s : src) pixman.unref(s);
    pixman.unref(dst);
  }

  std::printf("compose 1280x720, 8 full-screen layers (4 opaque) + 40 alpha sprites 64x64, median of %d\n", kRuns);
  std::printf("  every sprite changed : %8.3f ms\n", full);
  std::printf("  nothing changed      : %8.3f ms  (%.2f %% of a full frame)\n", still, 100.0 * still / full);
  std::printf("  copy all bytes once  : %8.3f ms  (%.1f MB)\n", copy, bytes / 1e6);
  std::printf("  one layer zoomed      : %8.3f ms\n", zoomed);
  std::printf("  one layer zoomed+turned: %6.3f ms\n", turned);
  if (reference > 0)
    std::printf("  pixman OVER stack    : %8.3f ms\n", reference);
  else
    std::printf("  pixman OVER stack    : not available (libpixman-1.so.0)\n");
  std::printf("ratios: full / pixman = %.2f, full / copy = %.2f, unchanged / full = %.4f\n",
              reference > 0 ? full / reference : 0.0, full / copy, still / full);
  kuv::render_stop();
  return 0;
}
