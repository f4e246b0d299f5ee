// Shared helpers of the render tests: a fresh screen per test, a clock the test moves, sprites
// of exact pixels.
#pragma once
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kuv/core/hooks.h"
#include "kuv/core/options.h"
#include "kuv/files/files.h"
#include "kuv/render/codec.h"
#include "kuv/render/store.h"
#include "platform/all.h"

namespace render_test {

inline uint32_t g_now = 1000;
inline uint32_t fake_clock() { return g_now; }

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    kuv::render::set_clock_for_test(&fake_clock);
    kuv::render_stop();
    kuv::render_start(kWidth, kHeight);
    KuvEffectEnable(1);
  }
  void TearDown() override {
    kuv::render_stop();
    kuv::render::set_clock_for_test(nullptr);
  }

  static constexpr int kWidth = 32;
  static constexpr int kHeight = 24;

  // A shown sprite of one colour at (x, y).
  KuvHandle solid(int w, int h, uint32_t argb, int x, int y, int priority) {
    KuvHandle s = KuvSpriteCreate(KuvRenderGetActive(), w, h, priority);
    KuvSpritePaint(s, nullptr, argb);
    KuvSpriteSetPos(s, static_cast<float>(x), static_cast<float>(y), 0);
    KuvSpriteViewCtrl(s, 1);
    return s;
  }

  uint32_t at(const kuv::Framebuffer& f, int x, int y) { return f.pixels[y * f.width + x]; }
  uint32_t pixel(int x, int y) {
    kuv::Framebuffer f = kuv::render_compose();
    return at(f, x, y);
  }
};

// A folder of its own under the build tree for files a test writes.
inline std::filesystem::path scratch(const std::string& name) {
  std::filesystem::path p = std::filesystem::path(ADV_BINARY_DIR) / "test_scratch" / "render" / name;
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

inline void write_file(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(p.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The process's peak resident memory so far.
inline long peak_kilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A damaged picture file is refused with no pixels, or decodes to a whole picture.
inline void expect_whole_or_refused(const std::vector<uint8_t>& file) {
  kuv::render::Image image;
  std::string error;
  if (kuv::render::decode_image(file.data(), file.size(), false, image, error))
    EXPECT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height);
  else
    EXPECT_TRUE(image.pixels.empty());
}

inline int channel_diff(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s = 0; s < 32; s += 8)
    worst = std::max(worst, std::abs(static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF)));
  return worst;
}

// Files through KuvFileCreate: a game folder of their own.
class ImageFileTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    folder_ = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    saved_ = kuv::options().game_folder;
    kuv::options().game_folder = folder_.string();
    kuv::files_start();
  }
  void TearDown() override {
    kuv::files_stop();
    kuv::options().game_folder = saved_;
    RenderTest::TearDown();
  }
  std::filesystem::path folder_;
  std::string saved_;
};

}  // namespace render_test
