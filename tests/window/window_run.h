// A game played by advrun in a child process, in a window on a virtual screen or headless for
// reference: a copy of the game in the test's own folder, with its own save and runtime folders,
// a fixed seed, clock and box font. Frames of a window run are known from the marker
// screenshots it writes (--screenshot N:FILE), so input can be sent at a frame.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kuv/render/codec.h"
#include "support/virtual_screen.h"
#include "window/x_client.h"

namespace window_test {

namespace fs = std::filesystem;

// The demo game as the build made it.
fs::path BuiltDemo();
// Writes the probe game (tests/window/probe.asm) into FOLDER: its script, identity and test card.
void MakeProbeGame(const fs::path& folder);
// The probe's test card: four coloured quarters, a white frame, and a band of one-pixel black
// and white stripes (rows STRIPES_TOP .. STRIPES_TOP + STRIPES_HEIGHT) that a smoothly scaled
// picture turns grey.
constexpr int kStripesTop = 300, kStripesHeight = 120;
kuv::render::Image TestCard();

class GameRun {
 public:
  // Copies GAME into a fresh folder named after the running test.
  explicit GameRun(const fs::path& game);
  ~GameRun();

  fs::path game() const { return root_ / "game"; }
  fs::path save() const { return game() / "save"; }
  fs::path file(const std::string& name) const { return root_ / name; }
  std::string log() const;
  // The integer KEY of SECTION in the game's RESULT.INI (the probe's record), or FALLBACK.
  int result(const std::string& section, const std::string& key, int fallback = -999) const;
  std::string result_text(const std::string& section, const std::string& key) const;
  // Waits until result(SECTION, KEY) is VALUE.
  bool wait_for_result(const std::string& section, const std::string& key, int value, int timeout_ms = 10000) const;

  // Runs headless to the end; the exit status.
  int play_headless(std::vector<std::string> options);

  // Starts the window run; markers are written for FRAMES. Opens the window: the first-start box
  // is answered with Enter, then the game window is found once the first of FRAMES is presented. False (with the reason in
  // failure()) when no window came.
  bool start_window(advtest::VirtualScreen& screen, XClient& x, std::vector<std::string> options,
                    const std::vector<int>& frames);
  XWindow window() const { return window_; }
  pid_t pid() const { return pid_; }
  const std::string& failure() const { return failure_; }
  // Waits until the window run has presented FRAME (its marker is there).
  bool wait_for_frame(int frame, int timeout_ms = 30000);
  // Waits for the window run to end; its exit status, or -1 after TIMEOUT_MS (it is killed).
  int wait_for_end(int timeout_ms = 30000);

 private:
  std::vector<std::string> common_options(std::vector<std::string> options) const;

  fs::path root_;
  pid_t pid_ = -1;
  XWindow window_ = 0;
  std::string failure_;
};

// Game-screen coordinates to window-client coordinates of a window of WINDOW_W x WINDOW_H
// showing a GAME_W x GAME_H screen letterboxed; the pixel's centre.
void GameToWindow(int game_w, int game_h, int window_w, int window_h, int gx, int gy, int* wx, int* wy);

// Pixels of GOT that differ from WANT by more than 4 in a channel (alpha is not compared: the
// window has none); -1 when the sizes differ.
long CountDifferentPixels(const kuv::render::Image& got, const kuv::render::Image& want);
// WANT scaled to WIDTH x HEIGHT by area averaging, for comparing a scaled window picture.
kuv::render::Image ScaleDown(const kuv::render::Image& want, int width, int height);
// The largest difference of the BLOCK x BLOCK averages of two pictures of one size.
int BlockDifference(const kuv::render::Image& a, const kuv::render::Image& b, int block);
// The part X, Y, W x H of IMAGE.
kuv::render::Image Crop(const kuv::render::Image& image, int x, int y, int w, int h);
// Whether every pixel of the part is black.
bool AllBlack(const kuv::render::Image& image, int x, int y, int w, int h);

kuv::render::Image ReadPng(const fs::path& path);
void WritePng(const fs::path& path, const kuv::render::Image& image);

}  // namespace window_test
