/*
 * Checks that AdvArchiveMount turns one comma-separated field of archive.dat into search folders
 * that KuvFileCreate can open files from. A test writes its list with put_list, mounts a field by
 * its zero-based number, then asks reachable for a marker file that exists in just one folder. The
 * search path, the log lines and the game folder outlive a single test, so SetUp clears what an
 * earlier one left.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/archive_mount.h"
#include "game_folder.h"
#include "os/config.h"
#include "platform/file.h"
#include "support/engine_machine.h"

namespace {

namespace fs = std::filesystem;

// One game folder for the program (the platform's file service keeps the first it sees), and
// the OS layer's lines collected so that the boxes can be seen.
class ArchiveMount : public ::testing::Test {
 protected:
  // The marker name is unique to its folder, so opening only_b1.txt by its bare name proves that
  // b1 was registered.
  static void SetUpTestSuite() {
    for (const char* name : {"a1", "a2", "b1", "b2", "c1"}) {
      fs::create_directories(game() / name);
      std::ofstream(game() / name / (std::string("only_") + name + ".txt")) << name;
    }
  }
  static void TearDownTestSuite() {
    adv::os::set_log_sink(nullptr);
  }
  void SetUp() override {
    lines_.clear();
    adv::os::set_log_sink([](int, const std::string& line) { lines_.push_back(line); });
    KuvSystemPathClear();
    fs::remove_all(game() / "data");
    fs::remove_all(game() / "csv");
  }
  void TearDown() override { KuvSystemPathClear(); }

  static fs::path game() { return sysdata_test::GameFolder(); }
  static void put_list(const char* folder, const std::string& text) {
    fs::create_directories(game() / folder);
    std::ofstream(game() / folder / "archive.dat", std::ios::binary) << text;
  }
  static bool reachable(const char* name) {
    uint32_t info[3] = {};
    const int fd = KuvFileCreate(name, info);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }
  // Wants the word box and the quoted text in the same line; the quotes keep one message from
  // matching inside a longer one.
  static bool boxed(const std::string& text) {
    for (const std::string& line : lines_)
      if (line.find("box") != std::string::npos && line.find("\"" + text + "\"") != std::string::npos)
        return true;
    return false;
  }

  // Static because the log sink is a lambda without captures.
  static std::vector<std::string> lines_;
};
std::vector<std::string> ArchiveMount::lines_;

TEST_F(ArchiveMount, RegistersOnlyTheRequestedFieldWithBlanksRemoved) {
  // Field 1 is everything between the two commas, line ends included; without its blanks it reads
  // b1|b2.
  put_list("data", "a1|a2,\r\n b 1 |\tb2\r\n,c1");
  ASSERT_EQ(AdvArchiveMount(1), 1);
  EXPECT_TRUE(reachable("only_b1.txt"));
  EXPECT_TRUE(reachable("only_b2.txt"));
  EXPECT_FALSE(reachable("only_a1.txt"));
  EXPECT_FALSE(reachable("only_c1.txt"));
  EXPECT_FALSE(boxed("ArchiveData Read Fail"));
}

TEST_F(ArchiveMount, TheCsvFolderServesWhenDataHasNoList) {
  put_list("csv", "c1");
  ASSERT_EQ(AdvArchiveMount(0), 1);
  EXPECT_TRUE(reachable("only_c1.txt"));
}

TEST_F(ArchiveMount, EmptyNamesAreSkipped) {
  put_list("data", "||a1||");
  ASSERT_EQ(AdvArchiveMount(0), 1);
  EXPECT_TRUE(reachable("only_a1.txt"));
}

TEST_F(ArchiveMount, ProblemsShowTheirBoxAndFail) {
  EXPECT_EQ(AdvArchiveMount(0), 0);
  EXPECT_TRUE(boxed("ArchiveData Fail"));
  put_list("data", "a1,b1");
  lines_.clear();
  EXPECT_EQ(AdvArchiveMount(2), 0);
  EXPECT_TRUE(boxed("ArchiveData Read Fail"));
  EXPECT_FALSE(reachable("only_a1.txt"));
}

TEST_F(ArchiveMount, NamesThatLeaveTheGameFolderAreRefused) {
  // The first three names are refused and logged, yet the mount still returns 1 with a1
  // registered.
  put_list("data", "..|../a1|/etc|a1");
  advtest::LogCapture log;
  ASSERT_EQ(AdvArchiveMount(0), 1);
  EXPECT_EQ(log.count("archive name refused"), 3);
  EXPECT_TRUE(reachable("only_a1.txt"));
}

}  // namespace
