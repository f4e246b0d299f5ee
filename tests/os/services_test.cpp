// The other Windows services: message boxes, the single-instance lock, web addresses, folders
// and local time.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "files/temp_folder.h"
#include "os/config.h"
#include "os/folders.h"
#include "os/instance.h"
#include "os/local_time.h"
#include "os/message_box.h"
#include "os/shell.h"
#include "os/system_info.h"
#include "os/text.h"

namespace {

using files_test::TempFolder;
namespace os = adv::os;

// Installs a configuration and a log sink for one test, and puts the old ones back.
class OsServices : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = os::config();
    // The sink captures this, so it must not outlive the fixture; TearDown removes it.
    os::set_log_sink([this](int, const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override {
    os::set_log_sink(nullptr);
    // A test's elapsed source may refer to a local variable of its body, which no longer exists at
    // this point.
    os::set_elapsed_source(nullptr);
    os::configure(saved_);
  }
  // Starts from the saved configuration, not the current one, so a second call in the same test
  // drops what the first one changed.
  void configure(const std::function<void(os::Config&)>& change) {
    os::Config c = saved_;
    change(c);
    os::configure(c);
  }
  os::Config saved_;
  std::vector<std::string> log_;
};

TEST_F(OsServices, HeadlessBoxesPressTheAnsweredOrDefaultButton) {
  using namespace adv::os;
  // A non-empty answer names a button, in any letter case, and wins over the default button. With
  // no answer, or one the box has no button for, the default is pressed.
  struct Case {
    unsigned flags;
    const char* answer;
    int expected;
  } cases[] = {
      {MB_OK, "", IDOK},
      {MB_OK, "yes", IDOK},  // a button the box does not have
      {MB_OKCANCEL, "", IDOK},
      {MB_OKCANCEL, "Cancel", IDCANCEL},
      {MB_YESNO, "", IDYES},
      {MB_YESNO | MB_DEFBUTTON2, "", IDNO},
      {MB_YESNO, "NO", IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, "", IDCANCEL},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, "no", IDNO},
      {MB_YESNO | MB_DEFBUTTON3, "", IDYES},  // no third button: the first
  };
  for (const Case& c : cases) {
    configure([&](os::Config& cfg) {
      cfg.headless = true;
      cfg.answer = c.answer;
    });
    // The topmost and icon bits are added to every row to show that they do not disturb the choice
    // of button.
    EXPECT_EQ(message_box("text", "title", c.flags | MB_TOPMOST | MB_ICONQUESTION), c.expected)
        << c.flags << " " << c.answer;
  }
}

TEST_F(OsServices, EveryBoxIsOneLogLine) {
  configure([](os::Config& c) {
    c.headless = true;
    c.answer = "no";
  });
  const std::string title = os::utf8_to_cp932("検証結果");
  const std::string text = os::utf8_to_cp932("削除しますか？\n二行目");
  EXPECT_EQ(os::message_box(text.c_str(), title.c_str(), os::MB_YESNO), os::IDNO);
  ASSERT_EQ(log_.size(), 1u);
  // The logged text is CP932 and is converted back for comparison. The line break in the box text
  // is written as a backslash and n, which keeps the entry on one line.
  EXPECT_EQ(os::cp932_to_utf8(log_[0]), "box \"検証結果\" \"削除しますか？\\n二行目\" [yes/no] -> no");
}

TEST_F(OsServices, SecondLockHolderIsRefusedAndACrashFreesTheLock) {
  TempFolder t;
  // Lock files go to the temporary folder, so the test cannot collide with a lock held on the same
  // machine.
  configure([&](os::Config& c) { c.lock_folder = t.path(); });
  const int first = os::instance_lock_acquire("Product");
  ASSERT_GE(first, 0);
  // The refusal has to hold within one process too. Classic fcntl record locks belong to the
  // process and would be granted again here.
  EXPECT_EQ(os::instance_lock_acquire("Product"), os::kInstanceHeldElsewhere);
  // Another name is a separate lock, and the slash in it must not be taken for a folder that would
  // have to exist.
  const int other = os::instance_lock_acquire("Another/Product");
  EXPECT_GE(other, 0);
  os::instance_lock_release(other);
  // Released before the fork, because the child would otherwise be refused the lock it is meant to
  // take.
  os::instance_lock_release(first);

  // A child takes the lock and is killed without releasing it.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int lock = os::instance_lock_acquire("Product");
    const char byte = lock >= 0 ? 'y' : 'n';
    // The child leaves through _exit, which skips the exit handlers and stream buffers copied from
    // the test process.
    if (write(ready[1], &byte, 1) != 1) _exit(2);
    // Keeps the child alive with the lock in hand until the signal comes.
    pause();
    _exit(0);
  }
  char byte = 0;
  // Waits for the child's report; without it the parent could try the lock before the child has
  // taken it.
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'y');
  EXPECT_EQ(os::instance_lock_acquire("Product"), os::kInstanceHeldElsewhere);
  kill(child, SIGKILL);
  // kill merely sends the signal. Waiting for the child makes sure that it has ended and its
  // descriptors are closed before the lock is tried again.
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  const int after = os::instance_lock_acquire("Product");
  EXPECT_GE(after, 0);
  os::instance_lock_release(after);
}

TEST(OsShell, OnlyWebAddressesAreOpened) {
  // The scheme may be in any case but needs something after it, and a line break inside refuses
  // the address. A leading dash could pass for an option of the opener. The semicolon is allowed,
  // as the opener test below passes such characters through unchanged.
  struct Case {
    const char* address;
    bool web;
  } cases[] = {
      {"http://example.com/", true},
      {"HTTPS://example.com/a?b=c;d", true},
      {"https://", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"-h", false},
      {"example.com", false},
      {"http://a\nb", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(os::is_web_address(c.address), c.web) << c.address;
}

TEST_F(OsServices, OpenerGetsTheAddressAsOneArgument) {
  TempFolder t;
  const std::string opener = t / "opener.sh";
  // The script writes its argument count and then each argument, every one followed by a bar, to
  // the file args beside itself. A single argument A gives 1|A|.
  t.file("opener.sh", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$(dirname \"$0\")/args\"\n");
  chmod(opener.c_str(), 0755);
  configure([&](os::Config& c) { c.web_opener = opener; });

  // A shell would split this at the space and semicolon and run the parts in $( ) and backquotes;
  // it has to arrive as one unchanged argument.
  const char* address = "https://example.com/a b;touch $(x)`y`";
  const int pid = os::detail::start_web_opener(address);
  ASSERT_GT(pid, 0);
  int status = 0;
  // args is complete only when the script has ended, so the wait must come before the read.
  waitpid(pid, &status, 0);
  EXPECT_EQ(t.read("args"), std::string("1|") + address + "|");

  EXPECT_LT(os::detail::start_web_opener("file:///etc/passwd"), 0);
  EXPECT_FALSE(os::open_web_address("ftp://example.com"));
  EXPECT_EQ(log_.size(), 2u);
}

TEST_F(OsServices, SpecialFoldersFollowXdg) {
  TempFolder t;
  const char* old_data = getenv("XDG_DATA_HOME");
  const char* old_config = getenv("XDG_CONFIG_HOME");
  const char* old_home = getenv("HOME");
  // The values are copied now because a later setenv may invalidate the pointers from getenv.
  const std::string saved_data = old_data ? old_data : "", saved_config = old_config ? old_config : "";
  const std::string saved_home = old_home ? old_home : "";

  setenv("XDG_DATA_HOME", (t / "data").c_str(), 1);
  // A relative path is not accepted here, so the settings folder falls back to .config under HOME.
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  setenv("HOME", t.path().c_str(), 1);
  std::string path;
  ASSERT_TRUE(os::special_folder(os::CSIDL_PERSONAL, &path));
  EXPECT_EQ(path, t / "data");
  ASSERT_TRUE(os::special_folder(os::CSIDL_APPDATA, &path));
  EXPECT_EQ(path, t / ".config");
  unsetenv("XDG_DATA_HOME");
  ASSERT_TRUE(os::special_folder(os::CSIDL_PERSONAL, &path));
  EXPECT_EQ(path, t / ".local/share");
  ASSERT_TRUE(os::special_folder(os::CSIDL_WINDOWS, &path));
  EXPECT_EQ(path, "/usr");
  EXPECT_FALSE(os::special_folder(999, &path));

  // was is tested for null but not read: it tells a variable that was unset from one that was
  // empty, which the copied value alone cannot do.
  auto restore = [](const char* name, const std::string& value, const char* was) {
    if (was) setenv(name, value.c_str(), 1);
    else unsetenv(name);
  };
  restore("XDG_DATA_HOME", saved_data, old_data);
  restore("XDG_CONFIG_HOME", saved_config, old_config);
  restore("HOME", saved_home, old_home);
}

TEST_F(OsServices, SystemFoldersDrivesAndTheModuleFolder) {
  // /usrlocal/x starts with the text /usr but does not lie under it, so a match has to end at a
  // separator. The backslash in the /etc row counts as one.
  struct Case {
    const char* folder;
    bool system;
  } cases[] = {{"/usr/share/games/x", true}, {"/opt", true}, {"/etc\\game", true},
               {"/usrlocal/x", false},       {"/tmp/x", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(os::is_under_system_folder(c.folder), c.system) << c.folder;

  TempFolder t;
  EXPECT_EQ(os::drive_type(t.path().c_str()), os::DRIVE_FIXED);
  EXPECT_EQ(os::drive_type((t / "missing").c_str()), os::DRIVE_NO_ROOT_DIR);

  t.folder("ゲーム");
  configure([&](os::Config& c) { c.game_folder = t / "ゲーム/"; });
  // The expected folder is the resolved path: links in the temporary path are followed and the
  // slash configured at the end is gone.
  char real[PATH_MAX];
  ASSERT_NE(realpath((t / "ゲーム").c_str(), real), nullptr);
  EXPECT_EQ(os::cp932_to_utf8(os::module_folder()), real);
  // rfind limited to position 0 tests whether the file name starts with the module folder.
  EXPECT_EQ(os::module_file_name().rfind(os::module_folder() + "/", 0), 0u);

  t.folder("caf\xC3\xA9");  // "é" has no CP932 form: Windows would show "?"
  configure([&](os::Config& c) { c.game_folder = t / "caf\xC3\xA9"; });
  EXPECT_EQ(os::module_folder().back(), '?');
}

TEST_F(OsServices, MemoryAndDisk) {
  os::MemoryStatus memory;
  ASSERT_TRUE(os::memory_status(&memory));
  EXPECT_GT(memory.total_physical, 0u);
  // The figures change from run to run, so the test checks bounds between them and not values.
  EXPECT_LE(memory.available_physical, memory.total_physical);
  EXPECT_LE(memory.memory_load, 100u);
  os::DiskSpace disk;
  ASSERT_TRUE(os::disk_free_space("/tmp", &disk));
  EXPECT_GT(disk.total, 0u);
  // Blocks reserved for the superuser count as free in total but not for an ordinary caller.
  EXPECT_LE(disk.free_for_caller, disk.total_free);
  EXPECT_FALSE(os::disk_free_space("/no/such/folder", &disk));
}

TEST_F(OsServices, InjectedLocalTimeAdvancesWithTheClock) {
  configure([](os::Config& c) { c.time = "2026-12-31 23:59:58"; });
  os::LocalTime t = os::local_time();
  EXPECT_EQ(t.year, 2026);
  EXPECT_EQ(t.month, 12);
  EXPECT_EQ(t.day, 31);
  EXPECT_EQ(t.day_of_week, 4);  // a Thursday
  EXPECT_EQ(t.second, 58);
  // 2500 milliseconds after 23:59:58 is half a second past midnight, so the carry runs through
  // every field up to the year.
  uint64_t elapsed = 2500;
  os::set_elapsed_source([&] { return elapsed; });
  t = os::local_time();
  EXPECT_EQ(t.year, 2027);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.milliseconds, 500);
}

TEST(OsTime, TimeTextMustBeWhole) {
  os::LocalTime t;
  // 2026 is not a leap year, so its 29 February is refused, while the same day of 2024 is accepted
  // below. Text that is cut short or has a character left over fails as well.
  for (const char* bad : {"", "2026-13-01 00:00:00", "2026-02-29 00:00:00", "2026-01-01 24:00:00",
                          "2026-01-01 00:00", "2026-01-01 00:00:00x", "soon"})
    EXPECT_FALSE(os::parse_time_text(bad, &t)) << bad;
  EXPECT_TRUE(os::parse_time_text("2024-02-29 12:34:56", &t));
  // Days of the week count from Sunday as 0, so 4 is a Thursday.
  EXPECT_EQ(t.day_of_week, 4);
  EXPECT_EQ(t.minute, 34);
}

TEST_F(OsServices, BadTimeTextFallsBackToTheClockWithOneLogLine) {
  configure([](os::Config& c) { c.time = "not a time"; });
  const os::LocalTime t = os::local_time();
  // The real clock answers here, so just a lower bound for the year can be checked.
  EXPECT_GE(t.year, 2024);
  os::local_time();
  // The second call must not repeat the complaint: two calls may leave one line at most.
  EXPECT_LE(log_.size(), 1u);
}

}  // namespace
