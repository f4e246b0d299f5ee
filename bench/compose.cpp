// Composing frames of 1280x720 and 1920x1080: a stack of 8 full-screen layers (4 opaque at the
// back, 4 with alpha in front) and 40 small alpha sprites of 64x64, with every sprite changed each
// frame and with nothing changed; the busy frame (the stack changed, plus one full-screen alpha
// layer zoomed 150 % and turned 30 degrees in front); and that layer alone, zoomed, and zoomed and
// turned. Each is composed with one thread and with the renderer's pool. In the same run, the
// references: copying the bytes of the stack's pictures once (the memory-bandwidth bound) and pixman
// (loaded at run time, so only this program needs it) compositing the same work with OVER: the
// stack, the layer scaled bilinearly, the layer under the bilinear affine transform, and both.
// Prints the median time of each and the ratios.
//
// bench_compose [--size WxH] [--threads N] [--one-at-a-time]: one size and one pool size only
// (N = 1: one thread); --one-at-a-time samples the zoomed and turned rows one pixel at a time.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kuv/core/hooks.h"
#include "kuv/core/options.h"
#include "kuv/render/affine.h"
#include "kuv/render/store.h"
#include "kuv/render/workers.h"
#include "platform/all.h"

namespace {

constexpr int kLayers = 8, kSmall = 40, kSmallSide = 64, kRuns = 41;
constexpr float kZoom = 1.5f, kTurn = 30.0f;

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

// The stack, then the layer that is zoomed and turned.
std::vector<Layer> pictures(int w, int h) {
  std::vector<Layer> layers;
  for (int i = 0; i < kLayers; ++i) layers.push_back({picture(w, h, i < 4, i), w, h, 0, 0});
  for (int i = 0; i < kSmall; ++i)
    layers.push_back({picture(kSmallSide, kSmallSide, false, 100 + i), kSmallSide, kSmallSide,
                      (i % 10) * (w / 10 - 8) + 20, (i / 10) * (h / 4 - 20) + 40});
  layers.push_back({picture(w, h, false, 50), w, h, 0, 0});
  return layers;
}

// The few pixman calls used, as its C interface defines them.
struct pixman_image_t;
struct PixmanTransform {
  int32_t matrix[3][3];  // 16.16 fixed point, destination to source
};
constexpr int PIXMAN_OP_OVER = 3;
constexpr int PIXMAN_FILTER_BILINEAR = 4;
constexpr int PIXMAN_a8r8g8b8 = (32 << 24) | (2 << 16) | (8 << 12) | (8 << 8) | (8 << 4) | 8;

struct Pixman {
  pixman_image_t* (*create)(int format, int width, int height, uint32_t* bits, int stride);
  void (*composite)(int op, pixman_image_t* src, pixman_image_t* mask, pixman_image_t* dst, int32_t sx,
                    int32_t sy, int32_t mx, int32_t my, int32_t dx, int32_t dy, int32_t w, int32_t h);
  int (*unref)(pixman_image_t* image);
  int (*set_transform)(pixman_image_t* image, const PixmanTransform* transform);
  int (*set_filter)(pixman_image_t* image, int filter, const int32_t* params, int n_params);
  bool load() {
    void* lib = dlopen("libpixman-1.so.0", RTLD_NOW);
    if (!lib) return false;
    create = reinterpret_cast<decltype(create)>(dlsym(lib, "pixman_image_create_bits"));
    composite = reinterpret_cast<decltype(composite)>(dlsym(lib, "pixman_image_composite32"));
    unref = reinterpret_cast<decltype(unref)>(dlsym(lib, "pixman_image_unref"));
    set_transform = reinterpret_cast<decltype(set_transform)>(dlsym(lib, "pixman_image_set_transform"));
    set_filter = reinterpret_cast<decltype(set_filter)>(dlsym(lib, "pixman_image_set_filter"));
    return create && composite && unref && set_transform && set_filter;
  }
};

// Destination to source: about the centre, scaled by 1 / zoom and turned back by the angle.
PixmanTransform inverse_transform(int w, int h, float zoom, float degrees) {
  const double t = degrees * 3.14159265358979 / 180, cs = std::cos(t) / zoom, sn = std::sin(t) / zoom;
  const double cx = w / 2.0, cy = h / 2.0;
  auto fixed = [](double v) { return static_cast<int32_t>(std::lround(v * 65536)); };
  PixmanTransform m{};
  m.matrix[0][0] = fixed(cs), m.matrix[0][1] = fixed(sn), m.matrix[0][2] = fixed(cx - cs * cx - sn * cy);
  m.matrix[1][0] = fixed(-sn), m.matrix[1][1] = fixed(cs), m.matrix[1][2] = fixed(cy + sn * cx - cs * cy);
  m.matrix[2][2] = 65536;
  return m;
}

struct Figures {
  double full, still, busy, zoomed, turned;
};

struct References {
  double copy = 0, stack = 0, scaled = 0, affine = 0;
  bool pixman = false;
};

// Our compositor with the given thread count (the store keeps the sprites; the screen restarts).
Figures ours(const std::vector<KuvHandle>& sprites, int w, int h, int threads) {
  kuv::options().render_threads = threads;
  kuv::render_start(w, h);
  const KuvHandle front = sprites.back();
  int flip = 0;
  auto change = [&](size_t from, size_t to) {
    flip ^= 1;
    for (size_t i = from; i < to; ++i) KuvSpriteSetCenterOffset(sprites[i], flip, 0);  // changed, drawn the same
  };
  auto show = [&](size_t from, size_t to, int on) {
    for (size_t i = from; i < to; ++i) KuvSpriteViewCtrl(sprites[i], on);
  };
  const size_t stack = sprites.size() - 1;
  Figures f{};
  show(0, stack, 1);
  show(stack, sprites.size(), 0);
  f.full = median_ms([&] { change(0, stack); kuv::render_compose(); });
  f.still = median_ms([&] { kuv::render_compose(); });
  KuvSpriteSetScale(front, kZoom, kZoom);
  KuvSpriteSetRotateEx(front, 0, 0, static_cast<int32_t>(kTurn));
  show(stack, sprites.size(), 1);
  f.busy = median_ms([&] { change(0, sprites.size()); kuv::render_compose(); });
  show(0, stack, 0);
  f.turned = median_ms([&] { change(stack, sprites.size()); kuv::render_compose(); });
  KuvSpriteSetRotateEx(front, 0, 0, 0);
  f.zoomed = median_ms([&] { change(stack, sprites.size()); kuv::render_compose(); });
  KuvSpriteSetScale(front, 1, 1);
  show(stack, sprites.size(), 0);
  return f;
}

References references(std::vector<Layer>& layers, int w, int h) {
  References r;
  const size_t stack = layers.size() - 1;
  std::vector<uint32_t> frame(static_cast<size_t>(w) * h);
  r.copy = median_ms([&] {
    for (size_t i = 0; i < stack; ++i) {
      const Layer& l = layers[i];
      for (int y = 0; y < l.h; ++y)
        std::memcpy(frame.data() + static_cast<size_t>(l.y + y) * w + l.x, l.px.data() + static_cast<size_t>(y) * l.w,
                    static_cast<size_t>(l.w) * 4);
    }
  });
  Pixman pixman{};
  if (!pixman.load()) return r;
  r.pixman = true;
  pixman_image_t* dst = pixman.create(PIXMAN_a8r8g8b8, w, h, frame.data(), w * 4);
  std::vector<pixman_image_t*> src;
  for (Layer& l : layers) src.push_back(pixman.create(PIXMAN_a8r8g8b8, l.w, l.h, l.px.data(), l.w * 4));
  r.stack = median_ms([&] {
    for (size_t i = 0; i < stack; ++i)
      pixman.composite(PIXMAN_OP_OVER, src[i], nullptr, dst, 0, 0, 0, 0, layers[i].x, layers[i].y, layers[i].w,
                       layers[i].h);
  });
  pixman_image_t* front = src.back();
  pixman.set_filter(front, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  const PixmanTransform scaled = inverse_transform(w, h, kZoom, 0), turned = inverse_transform(w, h, kZoom, kTurn);
  pixman.set_transform(front, &scaled);
  r.scaled = median_ms([&] { pixman.composite(PIXMAN_OP_OVER, front, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h); });
  pixman.set_transform(front, &turned);
  r.affine = median_ms([&] { pixman.composite(PIXMAN_OP_OVER, front, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h); });
  for (pixman_image_t* s : src) pixman.unref(s);
  pixman.unref(dst);
  return r;
}

void run_size(int w, int h, const std::vector<int>& thread_counts) {
  std::vector<Layer> layers = pictures(w, h);
  kuv::options().render_threads = 1;
  kuv::render_start(w, h);
  std::vector<KuvHandle> sprites;
  size_t bytes = 0;
  for (size_t i = 0; i < layers.size(); ++i) {
    const Layer& l = layers[i];
    if (i + 1 < layers.size()) bytes += l.px.size() * 4;
    KuvHandle s = KuvSpriteCreate(0, l.w, l.h, 9000 - static_cast<int32_t>(i));
    int32_t pitch, lines;
    uint32_t* px = KuvSpriteLock(s, &pitch, &lines);
    std::memcpy(px, l.px.data(), l.px.size() * 4);
    KuvSpriteUnlock(s);
    KuvSpriteSetPos(s, static_cast<float>(l.x), static_cast<float>(l.y), 0);
    sprites.push_back(s);
  }
  std::vector<std::pair<int, Figures>> runs;
  for (int t : thread_counts) runs.push_back({t, ours(sprites, w, h, t)});
  const References r = references(layers, w, h);
  for (KuvHandle s : sprites) KuvSpriteRelease(0, s);

  std::printf("compose %dx%d: 8 full-screen layers (4 opaque) + 40 alpha sprites 64x64; front layer alpha, "
              "zoomed %.0f %%, turned %.0f degrees, bilinear; median of %d\n",
              w, h, kZoom * 100, kTurn, kRuns);
  std::printf("  references: copy all bytes once %.3f ms (%.1f MB)", r.copy, bytes / 1e6);
  if (r.pixman)
    std::printf("; pixman OVER stack %.3f ms, scaled layer %.3f ms, affine layer %.3f ms, busy (stack + affine) "
                "%.3f ms\n",
                r.stack, r.scaled, r.affine, r.stack + r.affine);
  else
    std::printf("; pixman not available (libpixman-1.so.0)\n");
  std::printf("  %-8s %10s %10s %10s %10s %10s | %9s %9s %10s %10s %9s\n", "threads", "full ms", "unchanged",
              "busy ms", "zoomed ms", "turned ms", "full/px", "busy/px", "zoomed/px", "turned/px", "unch/full");
  for (const auto& [t, f] : runs) {
    auto ratio = [&](double a, double b) { return r.pixman && b > 0 ? a / b : 0.0; };
    std::printf("  %-8d %10.3f %10.4f %10.3f %10.3f %10.3f | %9.2f %9.2f %10.2f %10.2f %9.4f\n", t, f.full,
                f.still, f.busy, f.zoomed, f.turned, ratio(f.full, r.stack), ratio(f.busy, r.stack + r.affine),
                ratio(f.zoomed, r.scaled), ratio(f.turned, r.affine), f.still / f.full);
  }
}

bool parse_size(const char* text, int* w, int* h) { return std::sscanf(text, "%dx%d", w, h) == 2 && *w > 0 && *h > 0; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<int, int>> sizes = {{1280, 720}, {1920, 1080}};
  std::vector<int> threads;
  for (int i = 1; i < argc; ++i) {
    int w = 0, h = 0;
    const bool value = i + 1 < argc;
    if (std::strcmp(argv[i], "--size") == 0 && value && parse_size(argv[i + 1], &w, &h)) {
      sizes = {{w, h}};
      ++i;
    } else if (std::strcmp(argv[i], "--threads") == 0 && value && std::atoi(argv[i + 1]) > 0) {
      threads = {std::atoi(argv[i + 1])};
      ++i;
    } else if (std::strcmp(argv[i], "--one-at-a-time") == 0) {
      kuv::render::set_affine_simd(false);
    } else {
      std::fprintf(stderr, "usage: bench_compose [--size WxH] [--threads N] [--one-at-a-time]\n");
      return 2;
    }
  }
  kuv::options().render_threads = 0;
  const int pool = kuv::render::workers_wanted();
  if (threads.empty()) threads = {1, pool};
  kuv::render::set_clock_for_test(&clock_now);
  for (auto [w, h] : sizes) run_size(w, h, threads);
  std::printf("(the pool's size here: %d threads; ratios are ours / pixman's)\n", pool);
  kuv::render_stop();
  return 0;
}
