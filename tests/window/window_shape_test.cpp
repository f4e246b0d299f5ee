// The window's shape: resized to another aspect the picture is letterboxed (black bars, scaled
// smoothly) and clicks are mapped back to game-screen coordinates (-1 in a bar); Alt+Enter goes
// to full screen and back, the picture and the clicks following.
#include <gtest/gtest.h>

#include <algorithm>

#include "window/probe_fixture.h"

namespace window_test {
namespace {

// The picture's place in a window of W x H.
struct Place {
  int x, y, w, h;
};

Place PictureIn(int w, int h) {
  Place p{0, 0, w, static_cast<int>(static_cast<long long>(w) * kGameH / kGameW)};
  if (p.h > h) {
    p.h = h;
    p.w = static_cast<int>(static_cast<long long>(h) * kGameW / kGameH);
  }
  p.x = (w - p.w) / 2;
  p.y = (h - p.h) / 2;
  return p;
}

// Share of the stripes band of the shown picture that is neither black nor white: a smoothly
// scaled picture blends the one-pixel stripes.
double BlendedShare(const kuv::render::Image& picture) {
  const int top = (kStripesTop + 8) * picture.height / kGameH, bottom = (kStripesTop + kStripesHeight - 8) * picture.height / kGameH;
  long blended = 0, all = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = 16; x < picture.width - 16; ++x) {
      const uint32_t g = picture.pixels[static_cast<size_t>(y) * picture.width + x] & 0xFF;
      blended += g > 24 && g < 232;
      ++all;
    }
  }
  return all ? static_cast<double>(blended) / all : 0;
}

// The window shows the card letterboxed: black bars, the card scaled smoothly into its place.
void ExpectLetterboxedCard(const kuv::render::Image& shown, const kuv::render::Image& card, const std::string& name) {
  SCOPED_TRACE(name);
  ASSERT_FALSE(shown.pixels.empty()) << "the window could not be read";
  const Place p = PictureIn(shown.width, shown.height);
  EXPECT_TRUE(AllBlack(shown, 0, 0, shown.width, p.y)) << "top bar";
  EXPECT_TRUE(AllBlack(shown, 0, p.y + p.h, shown.width, shown.height - p.y - p.h)) << "bottom bar";
  EXPECT_TRUE(AllBlack(shown, 0, 0, p.x, shown.height)) << "left bar";
  EXPECT_TRUE(AllBlack(shown, p.x + p.w, 0, shown.width - p.x - p.w, shown.height)) << "right bar";
  const kuv::render::Image picture = Crop(shown, p.x, p.y, p.w, p.h);
  // Compared at the smaller of the two sizes, the stripes left out (their average depends on
  // where the filter samples them; BlendedShare looks at them).
  kuv::render::Image want = p.w < kGameW ? ScaleDown(card, p.w, p.h) : card;
  kuv::render::Image got = p.w < kGameW ? picture : ScaleDown(picture, kGameW, kGameH);
  for (kuv::render::Image* image : {&want, &got}) {
    const int top = (kStripesTop - 4) * image->height / kGameH, bottom = (kStripesTop + kStripesHeight + 4) * image->height / kGameH;
    std::fill(image->pixels.begin() + static_cast<long>(top) * image->width,
              image->pixels.begin() + static_cast<long>(bottom) * image->width, 0xFF000000u);
  }
  EXPECT_LE(BlockDifference(got, want, 16), 12);
  if (p.w != kGameW) EXPECT_GT(BlendedShare(picture), 0.5) << "the picture is not scaled smoothly";
}

struct Shape {
  const char* name;
  int width, height;
};

TEST_F(ProbeWindow, AResizedWindowLetterboxesThePictureAndMapsClicksBack) {
  StartWithReference();
  const Shape shapes[] = {{"bars above and below", 960, 900}, {"bars left and right", 1600, 600}, {"as made", 1280, 720}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(x_->resize(run_->window(), s.width, s.height))
        << x_->geometry(run_->window()).width << "x" << x_->geometry(run_->window()).height;
    // A few frames for the window to show the new size.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const kuv::render::Image shown = x_->capture(run_->window());
    WritePng(run_->file(std::string("window-") + std::to_string(s.width) + "x" + std::to_string(s.height) + ".png"), shown);
    ExpectLetterboxedCard(shown, reference_, s.name);

    const Place p = PictureIn(s.width, s.height);
    for (const auto& [gx, gy] : {std::pair{100, 600}, std::pair{1200, 40}, std::pair{640, 360}}) {
      int wx = 0, wy = 0;
      GameToWindow(kGameW, kGameH, s.width, s.height, gx, gy, &wx, &wy);
      const auto [x, y] = ClickAt(wx, wy);
      // A window pixel covers up to two game pixels when the picture is made smaller.
      EXPECT_NEAR(x, gx, 2) << gx << "," << gy;
      EXPECT_NEAR(y, gy, 2) << gx << "," << gy;
    }
    if (p.y > 0 || p.x > 0) {
      const auto [x, y] = ClickAt(p.x > 0 ? p.x / 2 : s.width / 2, p.y > 0 ? p.y / 2 : s.height / 2);
      EXPECT_EQ(x, -1) << "a click in a bar";
      EXPECT_EQ(y, -1) << "a click in a bar";
    }
  }
  x_->close(run_->window());
  EXPECT_EQ(run_->wait_for_end(), 0);
}

TEST_F(ProbeWindow, AltEnterSwitchesToFullScreenAndBack) {
  StartWithReference();
  const auto alt_enter = [&] {
    x_->key_down("Alt_L");
    x_->press("Return");
    x_->key_up("Alt_L");
  };
  alt_enter();
  ASSERT_TRUE(x_->wait_for_size(run_->window(), screen_.width(), screen_.height(), 5000))
      << x_->geometry(run_->window()).width << "x" << x_->geometry(run_->window()).height;
  EXPECT_TRUE(run_->wait_for_result("mode", "window", 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const kuv::render::Image full = x_->capture(run_->window());
  WritePng(run_->file("window-full.png"), full);
  ExpectLetterboxedCard(full, reference_, "full screen");
  int wx = 0, wy = 0;
  GameToWindow(kGameW, kGameH, screen_.width(), screen_.height(), 100, 600, &wx, &wy);
  EXPECT_EQ(ClickAt(wx, wy), std::make_pair(100, 600));

  alt_enter();
  ASSERT_TRUE(x_->wait_for_size(run_->window(), kGameW, kGameH, 5000));
  EXPECT_TRUE(run_->wait_for_result("mode", "window", 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const kuv::render::Image back = x_->capture(run_->window());
  WritePng(run_->file("window-back.png"), back);
  EXPECT_LE(CountDifferentPixels(back, reference_), static_cast<long>(reference_.pixels.size() / 1000));
  EXPECT_EQ(ClickAt(100, 600), std::make_pair(100, 600));
  x_->close(run_->window());
  EXPECT_EQ(run_->wait_for_end(), 0);
  // The mode at the end is kept for the next start.
  EXPECT_EQ(run_->result("mode", "window"), 0);
}

}  // namespace
}  // namespace window_test
