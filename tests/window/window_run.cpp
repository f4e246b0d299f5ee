/*
 * Plays a game with advrun in a child process for the window tests, and holds the picture helpers
 * they compare a window's contents with. The child's progress is read from files in one folder per
 * test: marker pictures show the frame reached, RESULT.INI what the game recorded. The member pid_
 * is above 0 while a window run is still to be reaped: start_window sets it, wait_for_frame and
 * wait_for_end clear it, and the destructor kills a run that is left. Pictures hold one 32-bit
 * word a pixel, row after row, with the colour in the low 24 bits.
 */
#include "window/window_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "advasm/program.h"
#include "advasm/source.h"

namespace window_test {
namespace {

const fs::path kAdvrun = fs::path(ADV_BINARY_DIR) / "advrun";

// A file that cannot be opened reads as an empty string, so the polling methods can ask for
// RESULT.INI before the game has written it.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// start_window hands this path to the child and wait_for_frame looks for it, so both must take it
// from here.
fs::path marker(const fs::path& root, int frame) { return root / ("frame-" + std::to_string(frame) + ".png"); }

}  // namespace

fs::path BuiltDemo() { return fs::path(ADV_BINARY_DIR) / "games/demo/game"; }

kuv::render::Image TestCard() {
  kuv::render::Image card;
  card.width = 1280;
  card.height = 720;
  card.pixels.resize(static_cast<size_t>(card.width) * card.height);
  const uint32_t quarters[4] = {0xFFC04040u, 0xFF40A040u, 0xFF4060C0u, 0xFFD0B040u};
  for (int y = 0; y < card.height; ++y) {
    for (int x = 0; x < card.width; ++x) {
      // The index is 0 and 1 for the upper quarters, 2 and 3 for the lower: x = 1000, y = 100
      // gives 0 * 2 + 1 = 1.
      uint32_t p = quarters[(y >= card.height / 2) * 2 + (x >= card.width / 2)];
      if (y >= kStripesTop && y < kStripesTop + kStripesHeight) p = x % 2 ? 0xFFFFFFFFu : 0xFF000000u;
      // Painted last, so the white frame also covers the ends of the stripes.
      if (x < 8 || y < 8 || x >= card.width - 8 || y >= card.height - 8) p = 0xFFFFFFFFu;
      card.pixels[static_cast<size_t>(y) * card.width + x] = p;
    }
  }
  return card;
}

void MakeProbeGame(const fs::path& folder) {
  // Makes FOLDER and its data folder in one go; the streams below create files but no folders.
  fs::create_directories(folder / "data");
  advasm::AssembleFile(fs::path(ADV_SOURCE_DIR) / "tests/window/probe.asm").write(folder);
  std::ofstream(folder / "version.ini") << "[StringFileInfo]\r\nCompanyName=Window Tests\r\n"
                                           "ProductName=probe\r\nOriginalFilename=probe.exe\r\nComments=probe\r\n";
  std::ofstream(folder / "data/archive.dat") << "data\r\n";
  WritePng(folder / "data/card.png", TestCard());
}

// Must be called while a test runs, since the folder is named after the current test. What an
// earlier run of the same test left there is deleted first.
GameRun::GameRun(const fs::path& game) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  root_ = fs::path(ADV_BINARY_DIR) / "test_scratch/window" / (std::string(info->test_suite_name()) + "." + info->name());
  fs::remove_all(root_);
  fs::create_directories(root_ / "runtime");
  // XDG_RUNTIME_DIR has to be open to its owner alone, so the group and other bits are dropped
  // whatever the umask was.
  fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  fs::copy(game, this->game(), fs::copy_options::recursive);
  fs::remove_all(save());  // a run made in the build folder leaves its save folder there
}

GameRun::~GameRun() {
  // The check matters: kill with -1 would signal every process the user may signal. The waitpid
  // after it keeps the killed child from staying a zombie.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

std::string GameRun::log() const { return read_file(root_ / "log.txt"); }

// Gives the first KEY found in SECTION, matched by case, or an empty string when file, section or
// key is absent.
std::string GameRun::result_text(const std::string& section, const std::string& key) const {
  std::istringstream in(read_file(save() / "RESULT.INI"));
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    // getline takes off only the line feed, and a carriage return left at the end would spoil the
    // comparison with "[section]" and the closing quote.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') inside = line == "[" + section + "]";
    else if (inside && line.rfind(key + "=", 0) == 0) {
      std::string value = line.substr(key.size() + 1);
      // A text value is written in quotes.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      return value;
    }
  }
  return {};
}

// FALLBACK stands in for an empty value too; text that is no number gives 0, as atoi does.
int GameRun::result(const std::string& section, const std::string& key, int fallback) const {
  const std::string text = result_text(section, key);
  return text.empty() ? fallback : std::atoi(text.c_str());
}

// Reads the file anew every 10 ms and wants exactly VALUE, so a counter should be awaited one step
// at a time, as ClickAt does with n + 1.
bool GameRun::wait_for_result(const std::string& section, const std::string& key, int value, int timeout_ms) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < until) {
    if (result(section, key) == value) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Works on its own copy of the options and puts the game folder last, after all the switches.
std::vector<std::string> GameRun::common_options(std::vector<std::string> options) const {
  options.insert(options.end(), {"--box-font", "--seed", "7", "--time", "2026-01-01 10:00:00", "--log",
                                 (root_ / "log.txt").string()});
  options.push_back(game().string());
  return options;
}

namespace {

// The run's own runtime folder: the instance lock is this test's alone (other tests run the same
// games at the same time).
std::vector<std::pair<std::string, std::string>> private_folders(const fs::path& root) {
  return {{"XDG_RUNTIME_DIR", (root / "runtime").string()}};
}

}  // namespace

// The child's pid stays local and the call blocks for up to 120 s, so pid_ keeps belonging to the
// window run alone.
int GameRun::play_headless(std::vector<std::string> options) {
  options.insert(options.begin(), "--headless");
  const pid_t pid = advtest::SpawnProcess(kAdvrun, common_options(options), private_folders(root_),
                                          {"DISPLAY", "WAYLAND_DISPLAY"}, (root_ / "output.txt").string());
  return advtest::WaitProcess(pid, 120000);
}

// The order counts: old markers go before the child starts, the first-start box is answered before
// frames are awaited, and the window is looked up after the earliest of FRAMES. With no FRAMES
// that wait is skipped.
bool GameRun::start_window(advtest::VirtualScreen& screen, XClient& x, std::vector<std::string> options,
                           const std::vector<int>& frames) {
  for (int frame : frames) {
    // An old marker would make wait_for_frame succeed at once, before the new run has drawn
    // anything.
    fs::remove(marker(root_, frame));  // left by an earlier run
    options.insert(options.end(), {"--screenshot", std::to_string(frame) + ":" + marker(root_, frame).string()});
  }
  // The pointer starts off the window, as a headless run's mouse does.
  x.park_pointer();
  auto environment = private_folders(root_);
  for (const auto& entry : screen.window_environment()) environment.push_back(entry);
  pid_ = advtest::SpawnProcess(kAdvrun, common_options(options), environment, {"WAYLAND_DISPLAY"},
                               (root_ / "output.txt").string());
  if (pid_ < 0) {
    failure_ = "advrun did not start";
    return false;
  }
  // A fresh save folder: the first-start box asks for the window mode; Enter keeps the window.
  const XWindow box = x.wait_for_dialog(10000);
  // No box within 10 s is not a failure by itself; it is only mentioned if the game window is
  // missing as well.
  if (box) {
    x.focus(box);
    x.press("Return");
  }
  // The window is looked for once the run presents frames: the renderer may make its window
  // anew while it starts.
  if (!frames.empty() && !wait_for_frame(*std::min_element(frames.begin(), frames.end()))) {
    failure_ = "the run presented no frame\n" + read_file(root_ / "output.txt");
    return false;
  }
  window_ = x.wait_for_window(pid_, false, 20000);
  if (!window_) {
    failure_ = "no game window appeared" + std::string(box ? "" : " (nor the first-start box)") + "\n" +
               read_file(root_ / "output.txt");
    return false;
  }
  // Key events made through XTest go to whichever window has the focus, so the run is not handed
  // to the test without it.
  if (!x.focus(window_)) {
    failure_ = "the game window did not get the focus";
    return false;
  }
  return true;
}

bool GameRun::wait_for_frame(int frame, int timeout_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < until) {
    if (fs::exists(marker(root_, frame))) return true;
    // Without WNOHANG this would block until the child ends. A child that has ended is reaped
    // here, and pid_ is cleared so that the destructor cannot signal a pid the system has given to
    // another process.
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      // Looked at once more, because the child may have written the marker and ended after the
      // check above.
      return fs::exists(marker(root_, frame));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

int GameRun::wait_for_end(int timeout_ms) {
  const int status = advtest::WaitProcess(pid_, timeout_ms);
  // Cleared after a timeout as well, so the destructor has nothing left to kill.
  pid_ = -1;
  return status;
}

// Fits the picture to the window's width first. A 1280 x 720 game in a 960 x 900 window is 540
// high with bars of 180, so game point (100, 600) lands at 75 and 180 + 450 = 630.
void GameToWindow(int game_w, int game_h, int window_w, int window_h, int gx, int gy, int* wx, int* wy) {
  // The picture keeps the game's aspect and is centred (what a player sees).
  int w = window_w, h = static_cast<int>(static_cast<long long>(window_w) * game_h / game_w);
  // Too tall at full width, so the height decides: in a 1600 x 600 window the picture is 1066 wide
  // and starts at 267.
  if (h > window_h) {
    h = window_h;
    w = static_cast<int>(static_cast<long long>(window_h) * game_w / game_h);
  }
  *wx = (window_w - w) / 2 + static_cast<int>((gx + 0.5) * w / game_w);
  *wy = (window_h - h) / 2 + static_cast<int>((gy + 0.5) * h / game_h);
}

long CountDifferentPixels(const kuv::render::Image& got, const kuv::render::Image& want) {
  if (got.width != want.width || got.height != want.height || got.pixels.size() != want.pixels.size()) return -1;
  long missed = 0;
  for (size_t i = 0; i < got.pixels.size(); ++i) {
    // Shifts 0, 8 and 16 reach the three colour channels and stop before alpha. The break counts a
    // pixel once however many channels differ.
    for (int s = 0; s < 24; s += 8) {
      if (std::abs(int((got.pixels[i] >> s) & 255) - int((want.pixels[i] >> s) & 255)) > 4) {
        ++missed;
        break;
      }
    }
  }
  return missed;
}

kuv::render::Image ScaleDown(const kuv::render::Image& want, int width, int height) {
  kuv::render::Image out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Source rows of this output row, at least one, so the division by n never meets 0. From 720
    // rows to 540, output rows 0, 1 and 2 take source rows 0, 1 and 2 to 3.
    const int y0 = y * want.height / height, y1 = std::max(y0 + 1, (y + 1) * want.height / height);
    for (int x = 0; x < width; ++x) {
      const int x0 = x * want.width / width, x1 = std::max(x0 + 1, (x + 1) * want.width / width);
      long sum[3] = {};
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 3; ++c) sum[c] += (want.pixels[static_cast<size_t>(sy) * want.width + sx] >> (8 * c)) & 255;
      const long n = static_cast<long>(y1 - y0) * (x1 - x0);
      uint32_t p = 0xFF000000u;
      for (int c = 0; c < 3; ++c) p |= static_cast<uint32_t>(sum[c] / n) << (8 * c);
      out.pixels[static_cast<size_t>(y) * width + x] = p;
    }
  }
  return out;
}

int BlockDifference(const kuv::render::Image& a, const kuv::render::Image& b, int block) {
  // Above the largest possible channel difference of 255, so pictures of unequal size fail any
  // sensible limit.
  if (a.width != b.width || a.height != b.height) return 256;
  int worst = 0;
  // Only whole blocks are compared: with BLOCK 16 and a height of 540, the last 12 rows are left
  // out.
  for (int by = 0; by + block <= a.height; by += block) {
    for (int bx = 0; bx + block <= a.width; bx += block) {
      for (int c = 0; c < 3; ++c) {
        long sa = 0, sb = 0;
        for (int y = by; y < by + block; ++y) {
          for (int x = bx; x < bx + block; ++x) {
            const size_t i = static_cast<size_t>(y) * a.width + x;
            sa += (a.pixels[i] >> (8 * c)) & 255;
            sb += (b.pixels[i] >> (8 * c)) & 255;
          }
        }
        // The sums are subtracted before the absolute value is taken, so small shifts within a
        // block cancel out: one pixel off by 255 in a 16 x 16 block gives 255 / 256 = 0.
        worst = std::max(worst, static_cast<int>(std::abs(sa - sb) / (block * block)));
      }
    }
  }
  return worst;
}

// Nothing is clipped: the part must lie inside IMAGE.
kuv::render::Image Crop(const kuv::render::Image& image, int x, int y, int w, int h) {
  kuv::render::Image out;
  out.width = w;
  out.height = h;
  for (int row = y; row < y + h; ++row)
    for (int col = x; col < x + w; ++col) out.pixels.push_back(image.pixels[static_cast<size_t>(row) * image.width + col]);
  return out;
}

// A part with no width or height counts as black, so LetterboxFaults can ask about all four bars
// even where there is none.
bool AllBlack(const kuv::render::Image& image, int x, int y, int w, int h) {
  for (int row = y; row < y + h; ++row)
    for (int col = x; col < x + w; ++col)
      if ((image.pixels[static_cast<size_t>(row) * image.width + col] & 0xFFFFFFu) != 0) return false;
  return true;
}

kuv::render::Image ReadPng(const fs::path& path) {
  const std::string bytes = read_file(path);
  kuv::render::Image image;
  std::string error;
  // The decoder's answer is not passed on; callers judge by the picture, as StartWithReference
  // does by its width.
  kuv::render::decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, image, error);
  return image;
}

// Writes no file when encoding fails. The folder must exist already.
void WritePng(const fs::path& path, const kuv::render::Image& image) {
  std::vector<uint8_t> bytes;
  if (!kuv::render::encode_png(image.pixels.data(), image.width, image.height, false, bytes)) return;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

}  // namespace window_test
