// Lookup of file names: the game folder, registered folders, ASCII case, separators, UTF-8 disk
// names, and the confinement of reading.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "files/temp_folder.h"
#include "kuv/core/options.h"
#include "kuv/files/files.h"
#include "os/folders.h"
#include "os/text.h"
#include "platform/file.h"

namespace {

using files_test::TempFolder;

// Reads what an open file descriptor gives from its position: at most `size` bytes.
std::string read_fd(int fd, size_t size) {
  // The buffer starts at the full size and is cut to the bytes that arrived, so a short file gives
  // a short string and no padding of zeros.
  std::string out(size, '\0');
  size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, out.data() + done, size - done);
    // Zero is the end of the file and a negative value an error; both end the loop and keep what
    // was read so far.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  return out;
}

// Each test gets an empty game folder of its own and collects the lines logged by the file
// functions in log_.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The options are shared by the whole process, so the full set is kept here and put back in
    // TearDown.
    saved_ = kuv::options();
    kuv::options().game_folder = game_.path();
    adv::os::set_save_folder("");
    // The observer holds a pointer to this fixture, so TearDown has to remove it before the
    // fixture is destroyed.
    kuv::files_set_log_observer([this](int, const std::string& line) { log_.push_back(line); });
    KuvSystemPathInit();
  }
  void TearDown() override {
    KuvSystemPathUninit();
    kuv::files_set_log_observer(nullptr);
    adv::os::set_save_folder("");
    kuv::options() = saved_;
  }

  // Opens a name; the entry's contents, or "<none>".
  std::string contents(const std::string& name) {
    // The nines are there to be overwritten by the open: info[2] is the number of bytes to read,
    // and a longer entry would come back cut at nine if it were left.
    uint32_t info[3] = {9, 9, 9};
    const int fd = KuvFileCreate(name.c_str(), info);
    if (fd < 0) return "<none>";
    std::string data = read_fd(fd, info[2]);
    close(fd);
    return data;
  }
  // Searches the lines gathered since log_ was last cleared, so a test that checks one call clears
  // log_ just before it.
  bool logged(const std::string& part) const {
    for (const std::string& line : log_)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  TempFolder game_;
  std::vector<std::string> log_;
  kuv::Options saved_;
};

TEST_F(FilesTest, NamesMatchAsWindowsWould) {
  game_.file("Script.src", "script");
  game_.folder("data");
  game_.folder("data/BG");
  game_.file("data/BG/Back01.PNG", "png");
  game_.file("data/背景.txt", "utf8 name");
  // The file on disk has a UTF-8 name while the caller asks in CP932, so this case passes only if
  // the lookup converts between the two.
  const std::string cp932_name = adv::os::utf8_to_cp932("data\\背景.txt");
  ASSERT_NE(cp932_name, "data\\背景.txt");  // really CP932 bytes

  // Case is ignored in folders as well as in the file name, both separators work, and a doubled
  // separator or a "." step is skipped. An empty name finds nothing.
  struct Case {
    std::string name;
    std::string expected;
  } cases[] = {
      {"Script.src", "script"},
      {"script.SRC", "script"},
      {"data\\bg\\back01.png", "png"},
      {"DATA/BG/BACK01.png", "png"},
      {"data\\\\BG\\.\\Back01.PNG", "png"},
      {cp932_name, "utf8 name"},
      {"data\\missing.png", "<none>"},
      {"", "<none>"},
  };
  for (const Case& c : cases) EXPECT_EQ(contents(c.name), c.expected) << c.name;
}

TEST_F(FilesTest, LooseFileInfoAndFilePointer) {
  game_.file("Text.dat", "0123456789");
  uint32_t info[3] = {};
  const int fd = KuvFileCreate("text.dat", info);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(info[0], 0u);
  EXPECT_EQ(info[1], static_cast<uint32_t>(KUV_FILE_LOOSE));
  EXPECT_EQ(info[2], 10u);
  // Positions count from the start of the entry: after 4, the next three bytes of "0123456789" are
  // "456".
  EXPECT_EQ(KuvFileSetFilePointer(fd, info, 4), 4);
  EXPECT_EQ(read_fd(fd, 3), "456");
  // The position may equal the size, 10, which is the end of the file; 11 and -1 lie outside and
  // are refused.
  EXPECT_EQ(KuvFileSetFilePointer(fd, info, 10), 10);
  EXPECT_EQ(KuvFileSetFilePointer(fd, info, 11), -1);
  EXPECT_EQ(KuvFileSetFilePointer(fd, info, -1), -1);
  close(fd);
  EXPECT_EQ(KuvFileSetFilePointer(-1, info, 0), -1);
}

TEST_F(FilesTest, RegisteredFoldersAreSearchedInOrderAfterTheGameFolder) {
  game_.folder("data");
  game_.folder("csv");
  game_.file("data/a.txt", "data a");
  game_.file("csv/a.txt", "csv a");
  game_.file("csv/b.txt", "csv b");
  game_.file("c.txt", "root c");
  game_.file("data/c.txt", "data c");

  // A file in a subfolder is not found by its bare name until that folder is registered.
  EXPECT_EQ(contents("a.txt"), "<none>");
  EXPECT_EQ(KuvSystemPathSet("csv"), 1);
  EXPECT_EQ(KuvSystemPathSet("Data"), 1);
  // Both folders hold a.txt, and csv wins because it was registered first. c.txt below comes from
  // the game folder itself, which goes before both.
  EXPECT_EQ(contents("a.txt"), "csv a");
  EXPECT_EQ(contents("b.txt"), "csv b");
  EXPECT_EQ(contents("c.txt"), "root c");
  // A folder that does not exist gives 0 without a log line, whereas the names in the loop below
  // give 0 and log a refusal.
  EXPECT_EQ(KuvSystemPathSet("nothing"), 0);
  EXPECT_TRUE(log_.empty());
  for (const char* refused : {"..", "data\\..\\..", "/tmp", ""}) {
    log_.clear();
    EXPECT_EQ(KuvSystemPathSet(refused), 0) << refused;
    EXPECT_TRUE(logged("refused")) << refused;
  }

  // Clearing drops the registered folders but not the game folder, so a.txt is still reached by
  // its path through data.
  KuvSystemPathClear();
  EXPECT_EQ(contents("a.txt"), "<none>");
  EXPECT_EQ(contents("data\\a.txt"), "data a");
}

TEST_F(FilesTest, FilePathIsTheGameFolder) {
  char real[PATH_MAX];
  // The temporary path may pass through symbolic links, so it is resolved before being compared
  // with the path the platform returns.
  ASSERT_NE(realpath(game_.path().c_str(), real), nullptr);
  EXPECT_STREQ(KuvGetFilePath(), real);
  game_.file("setting.ini", "x");
  EXPECT_EQ(contents(std::string(KuvGetFilePath()) + "\\setting.ini"), "x");
}

TEST_F(FilesTest, AnotherGameFolderOptionStartsAfresh) {
  game_.file("a.txt", "first");
  EXPECT_EQ(contents("a.txt"), "first");
  TempFolder other;
  other.file("a.txt", "second");
  // KuvSystemPathInit is not called again: the next open has to notice the changed option by
  // itself.
  kuv::options().game_folder = other.path();
  EXPECT_EQ(contents("a.txt"), "second");
  char real[PATH_MAX];
  ASSERT_NE(realpath(other.path().c_str(), real), nullptr);
  EXPECT_STREQ(KuvGetFilePath(), real);
}

TEST_F(FilesTest, ReadingIsConfinedToTheGameAndSaveFolders) {
  TempFolder outside;
  outside.file("secret.txt", "secret");
  game_.folder("save");
  game_.file("save/system.dat", "sys");
  game_.folder("data");
  game_.file("data/in.txt", "in");
  // Both links lie inside the game folder but lead out of it, so checking the spelling of a name
  // is not enough to refuse them.
  ASSERT_EQ(symlink((outside / "secret.txt").c_str(), (game_ / "link.txt").c_str()), 0);
  ASSERT_EQ(symlink(outside.path().c_str(), (game_ / "outdir").c_str()), 0);

  // A ".." step is refused even where it would stay inside, as in data/../in.txt. Absolute names
  // are accepted when they lie under the game folder, and then nothing is logged.
  struct Case {
    std::string name;
    std::string expected;
    bool refusal_logged;
  } cases[] = {
      {"..\\secret.txt", "<none>", true},
      {"data\\..\\..\\secret.txt", "<none>", true},
      {"data/../in.txt", "<none>", true},
      {outside / "secret.txt", "<none>", true},
      {"/etc/passwd", "<none>", true},
      {"C:\\Windows\\win.ini", "<none>", true},
      {"link.txt", "<none>", true},
      {"outdir\\secret.txt", "<none>", true},
      {game_ / "data/in.txt", "in", false},
      {game_.path() + "\\save\\system.dat", "sys", false},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that a refusal logged for one name is not counted for the next.
    log_.clear();
    EXPECT_EQ(contents(c.name), c.expected) << c.name;
    EXPECT_EQ(logged("refused"), c.refusal_logged) << c.name;
  }
}

TEST_F(FilesTest, SaveFolderElsewhereIsReadable) {
  TempFolder save;
  save.file("system.dat", "saved");
  // This folder lies outside the game folder and becomes readable by being named as the save
  // folder; a ".." step out of it still finds nothing.
  KuvFileSetSaveFolder(save.path().c_str());
  EXPECT_EQ(contents(save.path() + "\\system.dat"), "saved");
  EXPECT_EQ(contents(save.path() + "\\..\\x"), "<none>");
}

TEST_F(FilesTest, WritePathStaysInTheSaveFolder) {
  game_.folder("save");
  game_.folder("save/shots");
  char real[PATH_MAX];
  ASSERT_NE(realpath((game_ / "save").c_str(), real), nullptr);
  const std::string save = real;

  EXPECT_EQ(kuv::files_write_path("out.png"), save + "/out.png");
  // The folder part is matched without regard to case and comes back as spelled on disk. The file
  // itself need not exist, so its name is kept as given.
  EXPECT_EQ(kuv::files_write_path("SHOTS\\a.jpg"), save + "/shots/a.jpg");
  EXPECT_EQ(kuv::files_write_path((save + "\\b.txt").c_str()), save + "/b.txt");
  // A missing subfolder is refused, not created. A refusal is an empty path plus a log line, so
  // callers must check for the empty string.
  for (const char* refused : {"..\\x.txt", "shots\\..\\..\\x.txt", "/etc/x", "nofolder\\x.txt", ""}) {
    log_.clear();
    EXPECT_EQ(kuv::files_write_path(refused), "") << refused;
    EXPECT_FALSE(log_.empty()) << refused;
  }
}

}  // namespace
