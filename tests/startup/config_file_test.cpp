// config.dat: present, short, empty, absurd, the minimum-size clamp, and the round trip.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/config_file.h"
#include "os/config.h"
#include "startup/file_io.h"
#include "support/temp_folder.h"
#include "util/bytes.h"

namespace {

using startup_test::WriteFile;

// Builds the byte image of a config.dat from its words, in file order. Nine words make a full
// record: in the cases below eight are refused as short, while a tenth is ignored.
std::string Record(std::initializer_list<int32_t> words) {
  adv::ByteWriter out;
  for (int32_t w : words) out.i32(w);
  return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

TEST(ConfigFile, PresentShortEmptyAndAbsurd) {
  const advtest::TempFolder folder;
  const std::string path = folder / "config.dat";
  const struct {
    const char* name;
    std::string bytes;
    bool read;
  } cases[] = {
      {"present", Record({10, 20, 1280, 720, 9, 1, 2, 3, 4}), true},
      {"longer than a record", Record({10, 20, 1280, 720, 9, 1, 2, 3, 4, 99}), true},
      {"empty", "", false},
      {"short", Record({10, 20, 1280, 720, 9, 1, 2, 3}), false},
      {"absurd width", Record({10, 20, 0x7FFFFFFF, 720, 9, 1, 2, 3, 4}), false},
      {"absurd position", Record({-2000000000, 20, 1280, 720, 9, 1, 2, 3, 4}), false},
  };
  // The cases share one path, which works because WriteFile replaces the old content. The record
  // is zeroed anew each time, so a value left over from an earlier case cannot satisfy the checks.
  for (const auto& c : cases) {
    WriteFile(path, c.bytes);
    AdvConfigRecord r{};
    EXPECT_EQ(AdvConfigRead(path, &r), c.read) << c.name;
    if (c.read) {
      EXPECT_EQ(r.x, 10);
      EXPECT_EQ(r.width, 1280);
      // The last four words are not stored in the order of their numbers: word_100 comes before
      // word_96, so the file's 1, 2, 3, 4 land in 84, 100, 96, 104.
      EXPECT_EQ(r.word_84, 1);
      EXPECT_EQ(r.word_100, 2);
      EXPECT_EQ(r.word_96, 3);
      EXPECT_EQ(r.word_104, 4);
    }
  }
  AdvConfigRecord r{};
  EXPECT_FALSE(AdvConfigRead(path + ".missing", &r));
}

TEST(ConfigFile, SizesBelowTheMinimumBecomeTheScreens) {
  const struct {
    int32_t width, height, want_width, want_height;
  } cases[] = {{1280, 720, 1280, 720},
               {ADV_MIN_TRACK_WIDTH - 1, 720, 800, 720},
               {1280, ADV_MIN_TRACK_HEIGHT - 1, 1280, 600},
               {ADV_MIN_TRACK_WIDTH, ADV_MIN_TRACK_HEIGHT, ADV_MIN_TRACK_WIDTH, ADV_MIN_TRACK_HEIGHT},
               {-5, 0, 800, 600}};
  // Each axis is judged by itself: a width one below the minimum becomes the screen's 800 while
  // the height stays 720. A size equal to the minimum is kept; negative and zero sizes are
  // replaced too.
  for (const auto& c : cases) {
    KuvInitParams p{};
    AdvConfigToParams(AdvConfigRecord{1, 2, c.width, c.height, 9, 0, 0, 0, 1}, 800, 600, &p);
    EXPECT_EQ(p.window_width, c.want_width) << c.width;
    EXPECT_EQ(p.window_height, c.want_height) << c.height;
    EXPECT_EQ(p.window_x, 1);
    EXPECT_EQ(p.flags, 9);
  }
}

TEST(ConfigFile, WrittenRecordHasTheParameterOrderAndFlag8) {
  const advtest::TempFolder folder;
  const std::string path = folder / "config.dat";
  KuvInitParams p{};
  p.window_x = 1;
  p.window_y = 2;
  p.window_width = 3;
  p.window_height = 4;
  // Goes in as 0x01 and is expected in the file as 0x09, that is 0x01 | 0x08; the other words pass
  // through unchanged.
  p.flags = 0x01;
  p.word_84 = 5;
  p.word_100 = 6;
  p.word_96 = 7;
  p.word_104 = 8;
  ASSERT_TRUE(AdvConfigWrite(path, AdvConfigFromParams(p)));
  EXPECT_EQ(startup_test::ReadFile(path), Record({1, 2, 3, 4, 0x09, 5, 6, 7, 8}));
}

// At shut-down a config.dat that cannot be created is skipped without a box; one that can is
// written with the parameters in force.
TEST(ConfigFile, ShutDownSkipsAConfigThatCannotBeCreatedSilently) {
  std::vector<std::string> boxes;
  // The sink holds a reference to boxes, so it has to be taken off again before boxes goes out of
  // scope.
  adv::os::set_log_sink([&](int, const std::string& line) {
    if (line.rfind("box ", 0) == 0) boxes.push_back(line);
  });
  const advtest::TempFolder folder;
  const std::string root = folder.str();
  const struct {
    const char* what;
    std::string folder;
    bool written;
  } cases[] = {
      {"a folder stands in its place", root + "/taken", false},
      {"no save folder", root + "/missing", false},
      {"a save folder", root + "/save", true},
  };
  std::filesystem::create_directories(root + "/taken/config.dat");
  std::filesystem::create_directories(root + "/save");
  for (const auto& c : cases) {
    AdvConfigSaveAtExit(c.folder);
    // Asks for a regular file because in the first case a directory of that name does exist, and a
    // plain existence check would be true.
    EXPECT_EQ(std::filesystem::is_regular_file(c.folder + "/config.dat"), c.written) << c.what;
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(startup_test::ReadFile(root + "/save/config.dat").size(), size_t{ADV_CONFIG_SIZE});
  adv::os::set_log_sink(nullptr);
}

}  // namespace
