// Pictures decoded ahead on the worker threads (KuvSpritePreload) load as they would without,
// report their errors at the load, and leave nothing behind when nobody takes them.
#include <dirent.h>

#include <chrono>

#include "kuv/render/workers.h"
#include "render_support.h"
#include "support/graphics_files.h"

using namespace render_test;

namespace {

// Pictures are written into a folder of the test's own, the renderer is restarted with a chosen
// number of threads, and what KuvSpriteLoad gives after KuvSpritePreload is checked against a
// known result. PixelsOf turns a sprite into a plain vector, so whole pictures compare with one
// equality. The thread count lives in kuv::options() and outlasts a renderer, so Restart writes it
// between stop and start and TearDown puts it back. Other tests count log lines or open
// descriptors instead of pixels.
class PreloadTest : public ImageFileTest {
 protected:
  // RenderTest::SetUp starts the renderer without setting a thread count, so a 4 left here would
  // carry over into the next test.
  void TearDown() override {
    kuv::options().render_threads = 0;
    ImageFileTest::TearDown();
  }
  void Restart(int threads) {
    kuv::render_stop();
    kuv::options().render_threads = threads;
    kuv::render_start(kWidth, kHeight);
  }
  void Picture(const std::string& name, int w, int h, uint32_t seed) {
    advtest::WritePng(folder_ / name, w, h, [seed](int x, int y) {
      // Alpha is the low byte of the first sum and the seed shifts every channel, so mixed-up
      // pictures compare unequal. With seed 2 at (1, 0) alpha is 37 + 10 = 0x2F and the pixel is
      // 0x2F020506.
      return (static_cast<uint32_t>(x * 37 + y * 11 + seed * 5) & 0xFF) << 24 | (seed * 0x010203u + x * 0x100u + y);
    });
  }
  static std::vector<uint32_t> PixelsOf(KuvHandle s) {
    int32_t pitch = 0, lines = 0;
    const uint32_t* px = KuvSpriteLock(s, &pitch, &lines);
    std::vector<uint32_t> out;
    // A handle that cannot be locked gives an empty vector, so a failed load never equals a real
    // picture.
    if (px) out.assign(px, px + static_cast<size_t>(pitch) * lines);
    KuvSpriteUnlock(s);
    return out;
  }
};

int OpenDescriptors() {
  int n = 0;
  // The count includes "." and ".." and the descriptor opendir itself holds. These are the same in
  // each call, so only the difference between two counts means anything.
  DIR* dir = opendir("/proc/self/fd");
  while (dir && readdir(dir)) ++n;
  if (dir) closedir(dir);
  return n;
}

TEST_F(PreloadTest, PreloadedPicturesLoadAsTheyWouldWithout) {
  for (int i = 0; i < 6; ++i) Picture("p" + std::to_string(i) + ".png", 20 + i * 7, 9 + i, i + 1);
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    Restart(threads);
    std::vector<std::vector<uint32_t>> plain;
    // The reference pixels are read before the first preload of the round.
    for (int i = 0; i < 6; ++i) plain.push_back(PixelsOf(KuvSpriteLoad(0, ("p" + std::to_string(i) + ".png").c_str(), 5)));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(KuvSpritePreload(("p" + std::to_string(i) + ".png").c_str()), 1);
    EXPECT_EQ(KuvSpritePreload("missing.png"), 0);
    EXPECT_EQ(KuvSpritePreload("#FF000000"), 0);
    EXPECT_EQ(KuvSpritePreload(nullptr), 0);
    // Taken in another order than asked; the same name twice takes two preloads.
    EXPECT_EQ(KuvSpritePreload("p2.png"), 1);
    for (int i : {5, 2, 0, 1, 2, 3, 4}) {
      const KuvHandle s = KuvSpriteLoad(0, ("p" + std::to_string(i) + ".png").c_str(), 7);
      ASSERT_NE(s, 0u);
      EXPECT_EQ(PixelsOf(s), plain[static_cast<size_t>(i)]) << i;
      EXPECT_EQ(KuvSpriteGetWidth(s), 20 + i * 7);
    }
  }
}

TEST_F(PreloadTest, AFileChangedAfterItsPreloadLoadsAsItIsNow) {
  Restart(4);
  Picture("now.png", 8, 8, 2);
  // The reference has seed 2 and a.png starts with seed 1, so pixels kept from the preload would
  // show as a mismatch.
  const std::vector<uint32_t> now = PixelsOf(KuvSpriteLoad(0, "now.png", 1));
  for (bool replaced : {false, true}) {
    SCOPED_TRACE(replaced);
    Picture("a.png", 8, 8, 1);
    ASSERT_EQ(KuvSpritePreload("a.png"), 1);
    if (replaced) {
      std::filesystem::copy_file(folder_ / "now.png", folder_ / "next.png", std::filesystem::copy_options::overwrite_existing);
      // The rename puts a different file under the name, while a descriptor opened earlier would
      // still read the old one.
      std::filesystem::rename(folder_ / "next.png", folder_ / "a.png");
    } else {
      const auto written = std::filesystem::last_write_time(folder_ / "a.png");
      Picture("a.png", 8, 8, 2);  // rewritten in place: the same file, a later time
      // The size stays 8 x 8 and two quick writes can share a timestamp, so the time is moved by
      // hand to make the change visible.
      std::filesystem::last_write_time(folder_ / "a.png", written + std::chrono::seconds(2));
    }
    EXPECT_EQ(PixelsOf(KuvSpriteLoad(0, "a.png", 1)), now);
  }
}

TEST_F(PreloadTest, ABadFileIsReportedAtItsLoad) {
  Restart(4);
  // The two signature letters are right, but five bytes are too few for a BMP header.
  write_file(folder_ / "bad.bmp", {'B', 'M', 1, 2, 3});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(KuvSpritePreload("bad.bmp"), 1);  // it is there
  kuv::render::workers_stop();                 // whatever the workers did, nothing is logged yet
  kuv::render::workers_start(4);
  const std::string before = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(before.find("image load error"), std::string::npos);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(KuvSpriteLoad(0, "bad.bmp", 1), 0u);
  const std::string at_load = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(at_load.find("image load error [bad.bmp]"), std::string::npos);
}

TEST_F(PreloadTest, ARefusedNameIsReportedOnceByTheLoadAlone) {
  Restart(4);
  Picture("inside.png", 8, 8, 1);
  int refused = 0;
  // The observer refers to a local counter, so it has to be removed before the test returns. The
  // checks in between are EXPECTs, which do not leave early.
  kuv::files_set_log_observer([&](int, const std::string& line) { refused += line.find("refused") != std::string::npos; });
  EXPECT_EQ(KuvSpritePreload("../inside.png"), 0);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(KuvSpriteLoad(0, "../inside.png", 1), 0u);
  EXPECT_EQ(refused, 1);
  kuv::files_set_log_observer(nullptr);
}

TEST_F(PreloadTest, PreloadsNobodyTakesCloseTheirFiles) {
  Restart(4);
  Picture("c.png", 64, 64, 3);
  // Counted with the pool already running, so the same four-thread state is compared before and
  // after.
  const int open = OpenDescriptors();
  for (int i = 0; i < 300; ++i) ASSERT_EQ(KuvSpritePreload("c.png"), 1);
  Restart(4);
  EXPECT_EQ(OpenDescriptors(), open);
  EXPECT_NE(KuvSpriteLoad(0, "c.png", 1), 0u);
}

}  // namespace
