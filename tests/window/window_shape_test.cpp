// The window's shape: resized to another aspect the picture is letterboxed (black bars, scaled
// smoothly) and clicks are mapped back to game-screen coordinates (-1 in a bar); Alt+Enter goes
// to full screen and back, the picture and the clicks following.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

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

// What keeps SHOWN from being the card letterboxed (black bars, the card scaled smoothly into
// its place); empty when nothing does.
std::string LetterboxFaults(const kuv::render::Image& shown, const kuv::render::Image& card) {
  if (shown.pixels.empty()) return "the window could not be read";
  std::string faults;
  const Place p = PictureIn(shown.width, shown.height);
  if (!AllBlack(shown, 0, 0, shown.width, p.y)) faults += " top bar";
  if (!AllBlack(shown, 0, p.y + p.h, shown.width, shown.height - p.y - p.h)) faults += " bottom bar";
  if (!AllBlack(shown, 0, 0, p.x, shown.height)) faults += " left bar";
  if (!AllBlack(shown, p.x + p.w, 0, shown.width - p.x - p.w, shown.height)) faults += " right bar";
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
  const int difference = BlockDifference(got, want, 16);
  if (difference > 12) faults += " picture differs by " + std::to_string(difference);
  if (p.w != kGameW && BlendedShare(picture) <= 0.5) faults += " not scaled smoothly";
  return faults;
}

// The window's picture once FAULTS finds nothing in it (the game shows a new size some frames
// after the window has it), or after 10 s; written to NAME.png under the run's folder.
kuv::render::Image Settled(XClient& x, GameRun& run, const std::string& name,
                           const std::function<std::string(const kuv::render::Image&)>& faults) {
  kuv::render::Image shown;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    shown = x.capture(run.window());
    if (faults(shown).empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < until);
  WritePng(run.file(name + ".png"), shown);
  return shown;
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
    const auto faults = [&](const kuv::render::Image& shown) { return LetterboxFaults(shown, reference_); };
    const kuv::render::Image shown =
        Settled(*x_, *run_, "window-" + std::to_string(s.width) + "x" + std::to_string(s.height), faults);
    EXPECT_EQ(faults(shown), "");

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
  const auto letterboxed = [&](const kuv::render::Image& shown) { return LetterboxFaults(shown, reference_); };
  EXPECT_EQ(letterboxed(Settled(*x_, *run_, "window-full", letterboxed)), "");
  int wx = 0, wy = 0;
  GameToWindow(kGameW, kGameH, screen_.width(), screen_.height(), 100, 600, &wx, &wy);
  EXPECT_EQ(ClickAt(wx, wy), std::make_pair(100, 600));

  alt_enter();
  ASSERT_TRUE(x_->wait_for_size(run_->window(), kGameW, kGameH, 5000));
  EXPECT_TRUE(run_->wait_for_result("mode", "window", 0));
  const auto as_made = [&](const kuv::render::Image& shown) -> std::string {
    const long missed = CountDifferentPixels(shown, reference_);
    return missed >= 0 && missed <= static_cast<long>(reference_.pixels.size() / 1000)
               ? ""
               : std::to_string(missed) + " pixels differ";
  };
  EXPECT_EQ(as_made(Settled(*x_, *run_, "window-back", as_made)), "");
  EXPECT_EQ(ClickAt(100, 600), std::make_pair(100, 600));
  x_->close(run_->window());
  EXPECT_EQ(run_->wait_for_end(), 0);
  // The mode at the end is kept for the next start.
  EXPECT_EQ(run_->result("mode", "window"), 0);
}

}  // namespace
}  // namespace window_test
