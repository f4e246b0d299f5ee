// The frame is the same bit for bit however it is drawn: by one thread or by several, with the
// rows sampled 8 pixels at a time or one at a time, the whole screen at once or tile by tile.
#include <atomic>
#include <cstdlib>

#include "kuv/core/options.h"
#include "kuv/render/affine.h"
#include "kuv/render/workers.h"
#include "platform/effect.h"
#include "render_support.h"

using namespace render_test;

namespace {

// Large enough that a full frame is shared among the threads.
constexpr int kW = 400, kH = 300;

// Pixels of every kind: runs of opaque, runs of transparent and mixed alpha.
void fill_noise(KuvHandle s, int w, int h, uint32_t seed, bool opaque) {
  int32_t pitch = 0, lines = 0;
  uint32_t* px = KuvSpriteLock(s, &pitch, &lines);
  uint32_t v = seed * 2654435761u + 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      v = v * 1664525u + 1013904223u;
      uint32_t a = 255;
      if (!opaque) {
        const int band = (x / 13 + y / 7) % 4;
        a = band == 0 ? 255 : band == 1 ? 0 : (v >> 24);
      }
      px[y * pitch + x] = (a << 24) | (v & 0x00FFFFFFu);
    }
  KuvSpriteUnlock(s);
}

KuvHandle picture(int w, int h, uint32_t seed, bool opaque, int priority) {
  KuvHandle s = KuvSpriteCreate(0, w, h, priority);
  fill_noise(s, w, h, seed, opaque);
  KuvSpriteViewCtrl(s, 1);
  return s;
}

struct Scene {
  KuvHandle back, zoomed, turned, tinted, nearest, mosaic, added, cell, magnified, mirrored;
  std::vector<KuvHandle> small;
};

// Every drawing path: copies, span blends, the sampled affine path (plain and coloured, turned,
// unturned and mirrored, inside and across the edge of its pixels, a source rectangle reaching
// past them), nearest sampling, a filter option, a blend mode.
Scene build() {
  Scene s;
  s.back = picture(kW, kH, 1, true, 100);
  s.zoomed = picture(kW, kH, 2, false, 90);
  KuvSpriteSetScale(s.zoomed, 1.5f, 1.5f);
  KuvSpriteSetRotateExFloat(s.zoomed, 0, 0, 30);
  s.turned = picture(100, 80, 3, false, 80);
  KuvSpriteSetPos(s.turned, -30, 40, 0);
  KuvSpriteSetScale(s.turned, 0.7f, 1.3f);
  KuvSpriteSetRotateExFloat(s.turned, 0, 0, -75);
  s.tinted = picture(120, 90, 4, false, 70);
  KuvSpriteSetPos(s.tinted, 250, 180, 0);
  KuvSpriteSetScale(s.tinted, 2.3f, 2.3f);
  KuvSpriteSetColor(s.tinted, 0xC0FF8040);
  s.nearest = picture(64, 64, 5, false, 60);
  KuvSpriteSetPos(s.nearest, 160, 20, 0);
  KuvSpriteSetRotateExFloat(s.nearest, 0, 0, 45);
  KuvSpriteSetOption(s.nearest, 0xFFFFFFFFu);
  s.mosaic = picture(80, 60, 6, false, 50);
  KuvSpriteSetPos(s.mosaic, 40, 200, 0);
  KuvSpriteSetRotateExFloat(s.mosaic, 0, 0, 10);
  KuvSpriteSetOption(s.mosaic, 0x305);
  s.added = picture(90, 90, 7, false, 40);
  KuvSpriteSetPos(s.added, 300, 10, 0);
  KuvSpriteSetScale(s.added, 1.2f, 0.9f);
  KuvSpriteSetRenderMode(s.added, KUV_BLEND_ADD);
  s.cell = picture(50, 40, 8, true, 35);
  const int32_t rect[4] = {-10, 5, 60, 50};  // reaches past the pixels on three sides
  KuvSpriteSetRect(s.cell, rect);
  KuvSpriteSetPos(s.cell, 200, 150, 0);
  KuvSpriteSetScale(s.cell, 1.7f, 1.7f);
  KuvSpriteSetRotateExFloat(s.cell, 0, 0, 200);
  s.magnified = picture(150, 70, 9, false, 33);  // unturned: its rows sampled from rows premultiplied ahead
  KuvSpriteSetPos(s.magnified, 330, 60, 0);
  KuvSpriteSetScale(s.magnified, 1.37f, 2.1f);
  s.mirrored = picture(90, 50, 10, false, 32);
  KuvSpriteSetPos(s.mirrored, 120, 230, 0);
  KuvSpriteSetScale(s.mirrored, -1.6f, 0.8f);
  for (int i = 0; i < 12; ++i) {
    KuvHandle small = picture(24, 24, 20 + i, i % 3 == 0, 10 + i);
    KuvSpriteSetPos(small, static_cast<float>(i * 31 % kW), static_cast<float>(i * 53 % kH), 0);
    s.small.push_back(small);
  }
  return s;
}

// Frame K of a little animation: turns, moves, fades; a screen wave in frames 3 and 4.
void step(Scene& s, int k) {
  g_now = 1000 + 16 * k;
  KuvSpriteSetRotateExFloat(s.zoomed, 0, 0, 30.0f + 7.3f * k);
  KuvSpriteSetPos(s.turned, -30.0f + 11.5f * k, 40.0f + 3.25f * k, 0);
  KuvSpriteSetColor(s.tinted, 0xC0FF8040u - (static_cast<uint32_t>(k) << 25));
  KuvSpriteSetScale(s.cell, 1.7f + 0.05f * k, 1.7f);
  KuvSpriteSetPos(s.magnified, 330.0f - 9.75f * k, 60, 0);
  KuvSpriteSetPos(s.small[static_cast<size_t>(k) % s.small.size()], static_cast<float>(k * 17), 100, 0);
  int32_t priority = 45;
  if (k == 3) {
    const KuvFxWave wave{6, 1.0f, 2.0f};
    KuvSetFxEffect(&priority, KUV_FX_SCREEN, KUV_FX_START, 6, &wave);
  }
  if (k == 5) KuvReleaseFxEffect(nullptr, KUV_FX_ANY_OF_SCREEN);
}

std::vector<std::vector<uint32_t>> frames(int threads, bool simd) {
  kuv::render_stop();
  kuv::options().render_threads = threads;
  kuv::render_start(kW, kH);
  kuv::render::set_affine_simd(simd);
  Scene scene = build();
  std::vector<std::vector<uint32_t>> out;
  for (int k = 0; k < 7; ++k) {
    step(scene, k);
    const kuv::Framebuffer f = kuv::render_compose();
    out.emplace_back(f.pixels, f.pixels + static_cast<size_t>(f.width) * f.height);
  }
  kuv::render::set_affine_simd(true);
  return out;
}

class ParallelTest : public RenderTest {
 protected:
  void TearDown() override {
    kuv::options().render_threads = 0;
    RenderTest::TearDown();
  }
};

size_t first_difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return i;
  return a.size();
}

TEST_F(ParallelTest, OneAndFourThreadsComposeTheSameFrames) {
  const auto one = frames(1, true);
  EXPECT_EQ(kuv::render::workers_count(), 1);
  const auto four = frames(4, true);
  EXPECT_EQ(kuv::render::workers_count(), 4);
  ASSERT_EQ(one.size(), four.size());
  for (size_t k = 0; k < one.size(); ++k) {
    const size_t at = first_difference(one[k], four[k]);
    EXPECT_EQ(at, one[k].size()) << "frame " << k << " differs at x " << at % kW << " y " << at / kW;
  }
}

TEST_F(ParallelTest, RowsSampledEightAtATimeMatchOneAtATime) {
  const auto wide = frames(1, true);
  const auto single = frames(1, false);
  for (size_t k = 0; k < wide.size(); ++k) {
    const size_t at = first_difference(wide[k], single[k]);
    EXPECT_EQ(at, wide[k].size()) << "frame " << k << " differs at x " << at % kW << " y " << at / kW;
  }
}

// A tile drawn again alone (under a sprite that came and went) is what the whole frame drew there.
TEST_F(ParallelTest, ATileRedrawnAloneMatchesTheWholeFrame) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    kuv::render_stop();
    kuv::options().render_threads = threads;
    kuv::render_start(kW, kH);
    build();
    const kuv::Framebuffer f = kuv::render_compose();
    const std::vector<uint32_t> whole(f.pixels, f.pixels + kW * kH);
    for (int x : {70, 200, 330}) {
      KuvHandle dot = solid(3, 3, 0xFFFFFFFF, x, 130, 1);
      kuv::render_compose();
      KuvSpriteRelease(0, dot);
      const kuv::Framebuffer again = kuv::render_compose();
      const std::vector<uint32_t> redrawn(again.pixels, again.pixels + kW * kH);
      const size_t at = first_difference(whole, redrawn);
      EXPECT_EQ(at, whole.size()) << "differs at x " << at % kW << " y " << at / kW;
    }
  }
}

TEST_F(ParallelTest, EveryBandJobRunsOnceAndPostedJobsRun) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    kuv::render::workers_start(threads);
    std::vector<std::atomic<int>> runs(257);
    for (int round = 0; round < 20; ++round)
      kuv::render::workers_for(static_cast<int>(runs.size()), [&](int i) { runs[static_cast<size_t>(i)]++; });
    for (const auto& r : runs) EXPECT_EQ(r.load(), 20);
    std::atomic<int> posted{0};
    const bool queued = kuv::render::workers_post([&] { posted = 1; });
    EXPECT_EQ(queued, threads > 1);
    kuv::render::workers_stop();  // waits for a running job; a queued one may be dropped
    kuv::render::workers_start(threads);
  }
}

TEST_F(ParallelTest, AProgramThatNeverStopsTheRendererStillEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        kuv::options().render_threads = 4;
        kuv::render_start(16, 16);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ParallelTest, ThePoolTakesTheOptionAndAtMostEight) {
  const std::pair<int, int> cases[] = {{1, 1}, {3, 3}, {8, 8}, {12, 8}};
  for (auto [asked, used] : cases) {
    kuv::options().render_threads = asked;
    EXPECT_EQ(kuv::render::workers_wanted(), used) << asked;
  }
  kuv::options().render_threads = 0;
  EXPECT_GE(kuv::render::workers_wanted(), 1);
  EXPECT_LE(kuv::render::workers_wanted(), 8);
}

}  // namespace
