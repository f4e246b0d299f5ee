/*
 * Checks the helpers for paths and for the desktop: creating a chain of directories, telling files
 * from directories, picking a monitor for a point, and the WOW64 query. The path tests work on
 * real temporary folders and mix the host's own separators with backslashes, which the helpers
 * must both accept. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/engine_machine.h"
#include "util/desktop.h"
#include "util/path.h"

namespace {

namespace fs = std::filesystem;

bool is_dir(const fs::path& p) { return fs::is_directory(p); }

TEST(CreateDirectoryChain, CreatesEachLevelAndAcceptsExistingOnes) {
  advtest::TempFolder folder;
  const std::string base = folder.path().string();
  const std::string path = base + "\\one\\two\\three";
  ASSERT_EQ(AdvCreateDirectoryChain(path.c_str()), 1);
  EXPECT_TRUE(is_dir(folder.path() / "one" / "two" / "three"));
  EXPECT_EQ(AdvCreateDirectoryChain(path.c_str()), 1);                   // all exist already
  EXPECT_EQ(AdvCreateDirectoryChain((base + "/one/two/").c_str()), 1);  // a closing separator
  // Only the last level is new here; the existing "one" is passed through.
  EXPECT_EQ(AdvCreateDirectoryChain((base + "\\one\\four").c_str()), 1);
  EXPECT_TRUE(is_dir(folder.path() / "one" / "four"));
}

TEST(CreateDirectoryChain, RefusesFilesInTheWayRelativeAndLongPaths) {
  advtest::TempFolder folder;
  // The unnamed stream closes at the end of this statement, so the file is in place for the checks
  // below, once in the middle of a path and once as its last level.
  std::ofstream(folder.path() / "file") << "x";
  const std::string base = folder.path().string();
  EXPECT_EQ(AdvCreateDirectoryChain((base + "\\file\\below").c_str()), 0);
  EXPECT_EQ(AdvCreateDirectoryChain((base + "\\file").c_str()), 0);
  EXPECT_EQ(AdvCreateDirectoryChain("relative\\path"), 0);
  EXPECT_EQ(AdvCreateDirectoryChain("C:\\save"), 0);
  EXPECT_EQ(AdvCreateDirectoryChain(""), 0);
  EXPECT_EQ(AdvCreateDirectoryChain((base + "\\" + std::string(300, 'a')).c_str()), 0);
  // The refusal must come before the first level is created, or a folder would be left in the
  // working directory.
  EXPECT_FALSE(fs::exists("relative"));
}

TEST(CreateDirectoryChain, ATrailByteOf0x5CIsNoSeparator) {
  advtest::TempFolder folder;
  // "表" is 0x95 0x5C in Shift-JIS: one level, named by its UTF-8 form on disk.
  const std::string path = folder.path().string() + "\\\x95\x5C\\sub";
  // Behind the base come the bytes 5C 95 5C 5C. The first and last 5C separate, the middle one
  // belongs to 95; a plain byte search would leave a folder named by 95 alone.
  ASSERT_EQ(AdvCreateDirectoryChain(path.c_str()), 1);
  EXPECT_TRUE(is_dir(folder.path() / u8"表" / "sub"));
  EXPECT_FALSE(fs::exists(folder.path() / "\x95"));
}

TEST(PathKind, NothingFileOrDirectoryWithWildcards) {
  advtest::TempFolder folder;
  fs::create_directory(folder.path() / "dir");
  std::ofstream(folder.path() / "a.txt") << "x";
  const std::string base = folder.path().string();
  // Kind 0 is nothing, 1 a file, 2 a directory. A.TXT finds a.txt, so case is ignored, and a
  // pattern reports the kind of the entry it matches.
  const struct {
    std::string path;
    int kind;
  } cases[] = {{base + "\\dir", 2}, {base + "\\a.txt", 1}, {base + "\\A.TXT", 1},
               {base + "\\*.txt", 1}, {base + "\\d*", 2}, {base + "\\none", 0},
               {base + "\\*.png", 0}};
  for (const auto& c : cases) EXPECT_EQ(AdvPathKind(c.path.c_str()), c.kind) << c.path;
}

TEST(MonitorNearest, ContainingMonitorElseTheClosestOne) {
  // Right and bottom edges are exclusive: x 1919 is on the first monitor, 1920 on the second.
  // Outside, both axes count: (2500, 2000) is 976 below monitor 1, but 580 beside and 920 below
  // monitor 0, about 1088 away.
  const AdvRect monitors[] = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}, {-1280, 200, 0, 1224}};
  const struct {
    AdvPoint point;
    int index;
  } cases[] = {{{10, 10}, 0},    {{1919, 1079}, 0}, {{1920, 0}, 1},  {{-5000, 500}, 2},
               {{-5000, -50}, 2}, {{9000, 10}, 1},   {{960, 1500}, 0}, {{2500, 2000}, 1}};
  for (const auto& c : cases) {
    AdvRect rect{};
    EXPECT_EQ(AdvMonitorNearest(monitors, 3, c.point, &rect), c.index) << c.point.x << "," << c.point.y;
    EXPECT_EQ(rect.left, monitors[c.index].left);
    EXPECT_EQ(rect.right, monitors[c.index].right);
  }
  AdvRect rect{};
  EXPECT_EQ(AdvMonitorNearest(monitors, 0, {0, 0}, &rect), -1);
}

TEST(MonitorRect, APointLeftOfTheDesktopGetsItsRectangle) {
  AdvRect rect{};
  ASSERT_EQ(AdvMonitorRect({-10000, 10}, &rect), 0);
  // The real desktop's size is unknown to the test, so it asks only for a rectangle that is not
  // empty.
  EXPECT_GT(rect.right, rect.left);
  EXPECT_GT(rect.bottom, rect.top);
}

TEST(IsWow64, A64BitBuildIsNot) {
  // WOW64 runs 32-bit programs on 64-bit Windows, so the answer is fixed only for a 64-bit build;
  // a 32-bit build checks nothing here.
  if (sizeof(void*) == 8) {
    EXPECT_EQ(AdvIsWow64(), 0);
  }
}

}  // namespace
