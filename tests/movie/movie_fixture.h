// The movie tests' fixture: a small screen, a game folder for movie files, the mixer, and the
// movie room's frame step driven by hand on chosen clock times.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kuv/audio/audio.h"
#include "kuv/audio/mixer.h"
#include "kuv/core/hooks.h"
#include "kuv/core/options.h"
#include "kuv/core/platform_state.h"
#include "movie/movie_files.h"
#include "platform/all.h"
#include "support/engine_machine.h"

namespace movietest {

class MovieTest : public testing::Test {
 public:
  static constexpr int kScreenW = 96, kScreenH = 48;

  void SetUp() override {
    kuv::options().game_folder = game_.path().string();
    KuvSystemPathInit();
    kuv::render_stop();
    kuv::render_start(kScreenW, kScreenH);
    kuv::platform().params.render_width = kScreenW;
    kuv::platform().params.render_height = kScreenH;
    kuv::audio::mixer().reset();
    KuvRenderLockEnter();
  }
  void TearDown() override {
    kuv::movie_stop();
    KuvSetVideoVolumeType(0);
    KuvRenderLockLeave();
    kuv::render_stop();
    kuv::audio::mixer().reset();
    KuvSystemPathUninit();
    kuv::options().game_folder.clear();
  }

  const std::filesystem::path& game() const { return game_.path(); }
  void Put(const std::string& name, const MovieSpec& spec = {}) { ASSERT_TRUE(WriteMovie(game() / name, spec)); }


  // The movie room's frame step at MS milliseconds of the clock.
  void At(int ms) { kuv::movie_advance(static_cast<uint64_t>(ms) * 1000); }

  // The number of the picture a movie shows at (x, y) of SPRITE (from its grey level), -1 when
  // the pixel is no picture's grey.
  static int PictureAt(KuvHandle sprite, int x = 16, int y = 12) {
    const uint32_t p = KuvGetPixel(sprite, x, y);
    const int grey = static_cast<int>(p & 0xFF);
    const int k = static_cast<int>(std::lround(grey * 219.0 / (22 * 255)));
    if ((p >> 24) != 0xFF || k < 0 || k > 9 || std::abs(grey - RgbGreyOf(k)) > 6) return -1;
    return k;
  }

  // RMS of MS milliseconds of the mix from now.
  static double MixRms(int ms) {
    std::vector<float> out(static_cast<size_t>(ms) * 48 * 2);
    kuv::audio::mix_frames(out.data(), out.size() / 2);
    double sum = 0;
    for (float v : out) sum += double{v} * v;
    return std::sqrt(sum / static_cast<double>(out.size()));
  }

  advtest::TempFolder game_;
};

}  // namespace movietest
