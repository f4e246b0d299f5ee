// Plays the built demo game from start to end in a child advrun, headless, with its built-in input
// (games/demo/autoplay.txt): the title menu, the player's name, the morning with a save from the
// save screen and a look at the backlog (voice replayed), the park route with its flash, shake and
// raster wave, the settings screen (two sliders moved), the load screen, skip mode over the read
// lines up to the unread home route, auto mode through the movie to the end, and the quit from the
// title. Checked: the end frame, the memory words the game writes on quitting, the save folder,
// the volumes kept in system.dat, the order of the log, and screenshots against tests/golden/e2e.
//
// Golden tolerance: a pixel matches when each of its channels is within 4 of the golden picture;
// at most 0.1% of the pixels of a picture may miss (the box font makes the text exact, so only
// blend rounding is left). ADV_UPDATE_GOLDEN=1 writes the golden pictures instead.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kuv/render/codec.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kBuiltGame = fs::path(ADV_BINARY_DIR) / "games/demo/game";
const fs::path kAdvrun = fs::path(ADV_BINARY_DIR) / "advrun";
const fs::path kGoldenDir = fs::path(ADV_SOURCE_DIR) / "tests/golden/e2e";

// The autoplay input quits from the title (EXIT) at this frame; the run ends in the frame after it.
constexpr int kQuitFrame = 2400;
constexpr int kLastFrameReached = kQuitFrame - 20;
constexpr int kFirstFrameNotReached = kQuitFrame + 30;
constexpr int kFrameLimit = 4000;  // --frames: a run that never ends stops here and fails

struct Checkpoint {
  int frame;
  const char* name;
};
const Checkpoint kCheckpoints[] = {
    {70, "title_hover.png"},      // the title menu, START pointed at
    {118, "name_entry.png"},      // the name typed into the text field
    {240, "morning_voice.png"},   // the first voiced line with the message window's buttons
    {322, "save_screen.png"},     // slot 1 just saved: thumbnail, date, time, title, text
    {432, "ren_tween.png"},       // Aoi smiling after her transition, Ren sliding in
    {540, "backlog.png"},         // the backlog, Ren's voiced line pointed at
    {680, "morning_choice.png"},  // the route choice over the message window
    {885, "park_shake.png"},      // the gust shaking the park
    {1000, "park_raster.png"},    // the raster wave over the park's background
    {1340, "config.png"},         // the sliders moved: music 75 %, sound 25 %
    {1440, "load_screen.png"},    // the load screen with slot 1
    {1555, "skip_stopped.png"},   // skip mode ended at the unread home line
    {1737, "home_movie.png"},     // the movie on the television, auto mode on
};

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs advrun with the arguments and the environment changes, output into log_file; returns its
// exit status, or -1 when it could not be started or did not exit normally.
int RunAdvrun(const std::vector<std::string>& args, const std::map<std::string, std::string>& env_set,
              const fs::path& log_file) {
  std::vector<std::string> argv_store{kAdvrun.string()};
  argv_store.insert(argv_store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_store;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    if (!env_set.count(key) && key != "DISPLAY" && key != "WAYLAND_DISPLAY") env_store.push_back(entry);
  }
  for (const auto& [key, value] : env_set) env_store.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A copy of the built game in a folder of its own, with a fresh save folder beside it and a
// private runtime folder (so the instance lock is this test's alone: other tests run the demo too).
class DemoPlaythrough : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kBuiltGame / "Script.src") || !fs::exists(kBuiltGame / "autoplay.txt"))
      GTEST_SKIP() << "demo_game not built";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::path(ADV_BINARY_DIR) / "test_scratch/e2e" / info->name();
    fs::remove_all(root_);
    fs::create_directories(root_ / "runtime");
    fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    fs::copy(kBuiltGame, game(), fs::copy_options::recursive);
    fs::remove_all(save());  // a run made in the build folder leaves its save folder there
  }

  fs::path game() const { return root_ / "game"; }
  fs::path save() const { return game() / "save"; }
  fs::path shot(const std::string& name) const { return root_ / name; }

  int Play(std::vector<std::string> options, const fs::path& input) {
    options.insert(options.end(), {"--headless", "--seed", "7", "--time", "2026-01-01 10:00:00",
                                   "--frames", std::to_string(kFrameLimit), "--input", input.string(),
                                   "--log", (root_ / "log.txt").string(), "--log-level", "10"});
    options.push_back(game().string());
    return RunAdvrun(options, {{"XDG_RUNTIME_DIR", (root_ / "runtime").string()}}, root_ / "output.txt");
  }

  std::string Output() const { return ReadText(root_ / "output.txt"); }
  std::string Log() const { return ReadText(root_ / "log.txt"); }

  fs::path root_;
};

std::map<std::string, std::string> IniSection(const std::string& text, const std::string& section) {
  std::map<std::string, std::string> values;
  bool inside = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      inside = line == "[" + section + "]";
    } else if (inside && line.find('=') != std::string::npos) {
      values[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    start = end + 1;
  }
  return values;
}

kuv::render::Image Decode(const fs::path& p) {
  const std::string bytes = ReadText(p);
  kuv::render::Image image;
  std::string error;
  kuv::render::decode_image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false, image,
                            error);
  return image;
}

bool Near(uint32_t a, uint32_t b) {
  for (int s = 0; s < 32; s += 8)
    if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > 4) return false;
  return true;
}

void ExpectLikeGolden(const fs::path& shot, const char* name) {
  const fs::path golden = kGoldenDir / name;
  if (std::getenv("ADV_UPDATE_GOLDEN")) {
    fs::create_directories(kGoldenDir);
    fs::copy_file(shot, golden, fs::copy_options::overwrite_existing);
    return;
  }
  ASSERT_TRUE(fs::exists(golden)) << golden << " (run with ADV_UPDATE_GOLDEN=1 to make it)";
  const kuv::render::Image want = Decode(golden), got = Decode(shot);
  ASSERT_FALSE(want.pixels.empty()) << golden;
  ASSERT_FALSE(got.pixels.empty()) << shot;
  ASSERT_EQ(got.width, want.width) << name;
  ASSERT_EQ(got.height, want.height) << name;
  size_t missed = 0;
  for (size_t i = 0; i < got.pixels.size(); ++i) missed += Near(got.pixels[i], want.pixels[i]) ? 0 : 1;
  EXPECT_LE(missed, got.pixels.size() / 1000) << name << ": " << missed << " pixels differ";
}

TEST_F(DemoPlaythrough, BothRoutesWithSaveAndLoadReachTheEnd) {
  std::vector<std::string> options{"--box-font"};
  for (const Checkpoint& c : kCheckpoints)
    options.insert(options.end(), {"--screenshot", std::to_string(c.frame) + ":" + shot(c.name).string()});
  for (int frame : {kLastFrameReached, kFirstFrameNotReached})
    options.insert(options.end(), {"--screenshot", std::to_string(frame) + ":" +
                                                       shot("end-" + std::to_string(frame) + ".png").string()});
  ASSERT_EQ(Play(options, game() / "autoplay.txt"), 0) << Output();

  // The end: the script quits from the title, well before the frame limit.
  EXPECT_TRUE(fs::exists(shot("end-" + std::to_string(kLastFrameReached) + ".png"))) << Log();
  EXPECT_FALSE(fs::exists(shot("end-" + std::to_string(kFirstFrameNotReached) + ".png"))) << Log();

  // Route, scene count (restored by the load, then counted on), and the endings kept in
  // SystemMemory across the load.
  const auto words = IniSection(ReadText(save() / "RESULT.INI"), "demo");
  const std::map<std::string, std::string> expected{
      {"route", "2"}, {"scenes", "3"}, {"park_seen", "1"}, {"home_seen", "1"}, {"endings", "2"}};
  EXPECT_EQ(words, expected) << Log();

  // The save folder: the system files, the one slot saved from the save screen and the quit's
  // result file.
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(save())) files.insert(entry.path().filename().string());
  for (const char* name : {"system.dat", "config.dat", "access.dat", "save001.dat", "RESULT.INI"})
    EXPECT_TRUE(files.count(name)) << name;
  for (const std::string& name : files)
    EXPECT_FALSE(name.rfind("save", 0) == 0 && name != "save001.dat") << "unexpected slot " << name;
  EXPECT_GT(fs::file_size(save() / "save001.dat"), 0u);

  // The sliders of the settings screen: music at 75 %, the three effect groups at 25 %, the voice
  // left at its default, kept in system.dat (volumes x 100 from byte 818: master, BGM, BGV, voice,
  // effect groups 0..2).
  const std::string system = ReadText(save() / "system.dat");
  ASSERT_GE(system.size(), 846u);
  auto volume = [&](size_t offset) {
    int32_t v = 0;
    std::memcpy(&v, system.data() + offset, 4);
    return v;
  };
  EXPECT_EQ(volume(822), 7500);
  EXPECT_EQ(volume(830), 5000);
  for (size_t offset : {834, 838, 842}) EXPECT_EQ(volume(offset), 2500) << offset;

  // The log: the typed name in the first line, the save, the park route, the load, skip mode
  // switched on and ended by the unread home route, auto mode, the movie, in that order.
  const std::string log = Log();
  const std::vector<std::string> story{"text  おはよう、ハル！", "save001.dat",  "BG_PARK",    "load ",
                                       "skip_set 1",           "skip_set 0",   "auto_set 1", "msp_set"};
  size_t at = 0;
  for (const std::string& line : story) {
    const size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << "\"" << line << "\" after byte " << at << "\n" << log;
    at = found + line.size();
  }
  EXPECT_NE(log.find("history_begin"), std::string::npos);
  EXPECT_NE(log.find("history_end"), std::string::npos);

  for (const Checkpoint& c : kCheckpoints) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(fs::exists(shot(c.name)));
    ExpectLikeGolden(shot(c.name), c.name);
  }
}

// With the real faces: the title, the default name taken with Enter, the first voiced message,
// then the platform's quit event.
TEST_F(DemoPlaythrough, WithTheRealFontsTheOpeningPlaysAndTheRunEnds) {
  const fs::path input = root_ / "opening.txt";
  std::ofstream(input) << "60 click 640 362\n120 key enter\n300 quit\n";
  ASSERT_EQ(Play({"--screenshot", "280:" + shot("opening.png").string()}, input), 0) << Output();
  EXPECT_TRUE(fs::exists(shot("opening.png")));
  EXPECT_NE(Log().find("text : voice V_AOI01"), std::string::npos) << Log();
  EXPECT_NE(Log().find("text  おはよう、ゆう！"), std::string::npos) << Log();
}

}  // namespace
