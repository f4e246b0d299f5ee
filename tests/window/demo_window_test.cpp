// The demo played in a real window on a virtual X screen, with mouse, wheel and key events sent
// through the X server: what the window shows, and what it saves, match a headless run of the same
// input made by the same test.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "support/virtual_screen.h"
#include "window/window_run.h"
#include "window/x_client.h"

namespace window_test {
namespace {

constexpr int kGameW = 1280, kGameH = 720;
const fs::path kPlay = fs::path(ADV_SOURCE_DIR) / "tests/window/demo_play.txt";

struct Step {
  int frame = 0;
  std::string verb;  // an --input event, or "shot"
  std::vector<std::string> args;
};

std::vector<Step> ReadPlay(const fs::path& file) {
  std::vector<Step> steps;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    Step s;
    if (line.empty() || line[0] == '#' || !(words >> s.frame >> s.verb)) continue;
    for (std::string w; words >> w;) s.args.push_back(w);
    steps.push_back(s);
  }
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.frame < b.frame; });
  return steps;
}

// The X key of an --input key name.
std::string XKey(const std::string& name) {
  static const std::map<std::string, std::string> names{
      {"enter", "Return"}, {"return", "Return"}, {"escape", "Escape"}, {"esc", "Escape"},
      {"space", "space"},  {"ctrl", "Control_L"}, {"shift", "Shift_L"}, {"alt", "Alt_L"},
      {"tab", "Tab"},      {"up", "Up"},          {"down", "Down"},     {"left", "Left"},
      {"right", "Right"},  {"pageup", "Prior"},   {"pagedown", "Next"}, {"backspace", "BackSpace"},
      {"delete", "Delete"}};
  const auto it = names.find(name);
  if (it != names.end()) return it->second;
  if (name.size() >= 2 && name[0] == 'f') return "F" + name.substr(1);
  return name;
}

// The X button of an --input button name, or 0.
int MouseButton(const std::string& name) {
  return name == "lbutton" ? 1 : name == "mbutton" ? 2 : name == "rbutton" ? 3 : 0;
}

// Sends one input step to the window, its coordinates mapped from the game screen.
void Send(XClient& x, XWindow w, const Step& s) {
  const Geometry g = x.geometry(w);
  auto at = [&](int* wx, int* wy) {
    GameToWindow(kGameW, kGameH, g.width, g.height, std::stoi(s.args.at(0)), std::stoi(s.args.at(1)), wx, wy);
  };
  int wx = 0, wy = 0;
  if (s.verb == "click") {
    at(&wx, &wy);
    x.click(w, wx, wy);
  } else if (s.verb == "move") {
    at(&wx, &wy);
    x.move(w, wx, wy);
  } else if (s.verb == "wheel") {
    x.wheel(std::stoi(s.args.at(0)));
  } else if ((s.verb == "down" || s.verb == "up") && MouseButton(s.args.at(0))) {
    x.button(MouseButton(s.args.at(0)), s.verb == "down");
  } else if (s.verb == "key") {
    x.press(XKey(s.args.at(0)));
  } else if (s.verb == "down") {
    x.key_down(XKey(s.args.at(0)));
  } else if (s.verb == "up") {
    x.key_up(XKey(s.args.at(0)));
  } else if (s.verb == "text") {
    std::string text;
    for (const std::string& a : s.args) text += (text.empty() ? "" : " ") + a;
    x.type(text);
  } else if (s.verb == "quit") {
    x.close(w);
  } else {
    ADD_FAILURE() << "cannot send \"" << s.verb << "\" to a window";
  }
}

std::set<std::string> SavedFiles(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class DemoWindow : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    // Under the sanitizers a window run makes some ten frames a second: the play's frame timing
    // does not hold, and it would take minutes. The probe tests run the window there.
    GTEST_SKIP() << "the demo is played in a window in the normal build";
#endif
    if (!fs::exists(BuiltDemo() / "Script.src")) GTEST_SKIP() << "demo_game not built";
    if (!screen_.ok()) GTEST_SKIP() << screen_.error();
    x_ = std::make_unique<XClient>(screen_.name());
    ASSERT_TRUE(x_->ok()) << "cannot reach " << screen_.name();
    run_ = std::make_unique<GameRun>(BuiltDemo());
  }

  advtest::VirtualScreen screen_;
  std::unique_ptr<XClient> x_;
  std::unique_ptr<GameRun> run_;
};

TEST_F(DemoWindow, PlayedInAWindowItShowsWhatTheHeadlessRunShows) {
  const std::vector<Step> steps = ReadPlay(kPlay);
  ASSERT_FALSE(steps.empty()) << kPlay;
  const int last = steps.back().frame + 30;

  // The reference: the same input, headless.
  std::ofstream input(run_->file("input.txt"));
  std::vector<std::string> headless{"--frames", std::to_string(last), "--input", run_->file("input.txt").string()};
  std::vector<int> frames;
  for (const Step& s : steps) {
    frames.push_back(s.frame);
    if (s.verb != "shot") {
      input << s.frame << ' ' << s.verb;
      for (const std::string& a : s.args) input << ' ' << a;
      input << '\n';
      continue;
    }
    headless.insert(headless.end(), {"--screenshot", std::to_string(s.frame) + ":" +
                                                        run_->file("headless-" + s.args.at(0) + ".png").string()});
  }
  input.close();
  ASSERT_EQ(run_->play_headless(headless), 0) << run_->log();
  const std::set<std::string> headless_saved = SavedFiles(run_->save());
  fs::remove_all(run_->save());

  ASSERT_TRUE(run_->start_window(screen_, *x_, {"--frames", std::to_string(last)}, frames)) << run_->failure();
  const Geometry g = x_->geometry(run_->window());
  ASSERT_EQ(g.width, kGameW);
  ASSERT_EQ(g.height, kGameH);
  for (const Step& s : steps) {
    ASSERT_TRUE(run_->wait_for_frame(s.frame)) << "frame " << s.frame << " never came\n" << run_->log();
    if (s.verb != "shot") {
      Send(*x_, run_->window(), s);
      continue;
    }
    const std::string name = s.args.at(0);
    const kuv::render::Image shown = x_->capture(run_->window());
    WritePng(run_->file("window-" + name + ".png"), shown);
    const kuv::render::Image want = ReadPng(run_->file("headless-" + name + ".png"));
    ASSERT_FALSE(want.pixels.empty()) << name;
    const long missed = CountDifferentPixels(shown, want);
    EXPECT_GE(missed, 0) << name << ": sizes differ";
    EXPECT_LE(missed, static_cast<long>(want.pixels.size() / 1000)) << name << ": " << missed << " pixels differ";
  }
  EXPECT_EQ(run_->wait_for_end(), 0);
  // The same files saved (the slots the input saved into among them).
  EXPECT_EQ(SavedFiles(run_->save()), headless_saved) << run_->log();
}

}  // namespace
}  // namespace window_test
