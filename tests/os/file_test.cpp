// Files over POSIX descriptors: Windows-style paths, the CreateFileA dispositions, moving,
// copying, deleting, listing, file times and atomic replacement.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <string>
#include <vector>

#include "files/temp_folder.h"
#include "os/file.h"
#include "os/path.h"
#include "os/text.h"

namespace {

using files_test::TempFolder;
namespace os = adv::os;

// Runs the os file layer against real files in temporary folders. TempFolder prepares and inspects
// files under their UTF-8 disk names, while many os calls ask for them in the Windows form: CP932
// bytes, backslashes and a different letter case. Setting up through one side and checking through
// the other keeps a mistake in the path translation from cancelling itself out. cp932 turns
// literals of this UTF-8 source into the bytes such a call takes. A test that touches the disk
// makes its own TempFolder, so no files pass from one test to another.
std::string cp932(const char* utf8) { return os::utf8_to_cp932(utf8); }

TEST(OsText, ConversionBothWays) {
  const std::string japanese = cp932("セーブ");
  // Three full-width characters take two bytes each in CP932, 6 in all, against nine bytes in
  // UTF-8.
  EXPECT_EQ(japanese.size(), 6u);
  EXPECT_EQ(os::cp932_to_utf8(japanese), "セーブ");
  // The literal is split before b because a hex escape swallows every hex digit after it, and
  // \x80b would be one escape. The four-byte character becomes a single question mark, not one for
  // each byte.
  EXPECT_EQ(os::utf8_to_cp932("a\xF0\x9F\x98\x80" "b"), "a?b");  // no CP932 form
  std::string exact;
  EXPECT_TRUE(os::utf8_to_cp932_exact("セーブ", &exact));
  EXPECT_EQ(exact, japanese);
  // The exact form refuses what the plain form replaces with a question mark, so a caller can tell
  // a lossless conversion from a lossy one.
  EXPECT_FALSE(os::utf8_to_cp932_exact("a\xF0\x9F\x98\x80" "b", &exact));  // no CP932 form
  EXPECT_FALSE(os::utf8_to_cp932_exact(japanese, &exact));                   // not UTF-8
  EXPECT_EQ(os::cp932_to_utf8("plain"), "plain");
  EXPECT_EQ(os::cp932_to_utf8(std::string("x\xA0y", 3)), std::string("x\xA0y", 3));  // invalid: kept
  // "ソ" has the trail byte 0x5C; it must not be taken for a separator.
  EXPECT_TRUE(os::sjis_equal_ignore_case(cp932("ソFile"), cp932("ソfILE")));
  // ア is 0x83 0x41 and the other string is 0x83 0x61. The trail bytes look like A and a but belong
  // to two different characters; folding case byte by byte would call them equal.
  EXPECT_FALSE(os::sjis_equal_ignore_case(cp932("ア"), std::string("\x83\x61", 2)));
}

TEST(OsPath, WindowsPathsFindDiskNames) {
  TempFolder t;
  t.folder("Data");
  t.file("Data/ソース.TXT", "x");
  // Wrong case, backslashes and CP932 at once. The second byte of ソ is 0x5C, the code of the
  // backslash, so the path must be split by characters or this name would break in two.
  const std::string asked = t.path() + "\\data\\" + cp932("ソース") + ".txt";
  EXPECT_EQ(os::disk_path(asked), t.path() + "/Data/ソース.TXT");
  // A missing last component keeps the asked spelling while its existing parent takes the one on
  // disk, so a new file lands in Data and not in a second folder that differs only in case. Where
  // the parent is missing too, as below, just the separators change.
  EXPECT_EQ(os::disk_path(t.path() + "\\data\\new.txt"), t.path() + "/Data/new.txt");
  EXPECT_EQ(os::disk_path(t.path() + "\\none\\new.txt"), t.path() + "/none/new.txt");
  EXPECT_TRUE(os::is_absolute_path("/x"));
  EXPECT_TRUE(os::is_absolute_path("\\x"));
  EXPECT_TRUE(os::is_absolute_path("C:\\x"));
  EXPECT_FALSE(os::is_absolute_path("x\\y"));
}

// The steps build on one file: it is absent for the first two opens, holds "hello" after
// create_new, and is emptied by create_always. Their order matters.
TEST(OsFile, Dispositions) {
  TempFolder t;
  const std::string p = t / "f.bin";
  EXPECT_LT(os::open_file(p.c_str(), os::kRead, os::Disposition::open_existing), 0);
  EXPECT_LT(os::open_file(p.c_str(), os::kWrite, os::Disposition::truncate_existing), 0);
  int fd = os::open_file(p.c_str(), os::kWrite, os::Disposition::create_new);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(os::write_file(fd, "hello", 5), 5);
  os::close_file(fd);
  // create_new insists on making the file itself, so the same call that worked above now fails.
  EXPECT_LT(os::open_file(p.c_str(), os::kWrite, os::Disposition::create_new), 0);

  fd = os::open_file(p.c_str(), os::kReadWrite, os::Disposition::open_always);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(os::file_size(fd), 5);
  EXPECT_EQ(os::seek_file(fd, 1, SEEK_SET), 1);
  char buffer[8] = {};
  // Four of the five bytes lie after offset 1, so asking for 8 gives a short count of 4. The
  // zeroed buffer supplies the terminator that the string comparison needs.
  EXPECT_EQ(os::read_file(fd, buffer, 8), 4);
  EXPECT_STREQ(buffer, "ello");
  os::close_file(fd);

  // Unlike create_new, create_always accepts the existing file and cuts it to size 0.
  fd = os::open_file(p.c_str(), os::kWrite, os::Disposition::create_always);
  EXPECT_EQ(os::file_size(fd), 0);
  os::close_file(fd);
  // A plain POSIX open for reading accepts a folder, so the refusal has to come from open_file
  // itself.
  EXPECT_LT(os::open_file(t.path().c_str(), os::kRead, os::Disposition::open_existing), 0);  // a folder
}

TEST(OsFile, MoveCopyDelete) {
  TempFolder t;
  t.file("a.txt", "A");
  t.file("b.txt", "B");
  // POSIX rename replaces an existing target silently, so move_file has to refuse this case on its
  // own account.
  EXPECT_FALSE(os::move_file((t / "a.txt").c_str(), (t / "b.txt").c_str()));  // never overwrites
  EXPECT_EQ(t.read("b.txt"), "B");
  EXPECT_TRUE(os::move_file((t / "a.txt").c_str(), (t / "c.txt").c_str()));
  EXPECT_FALSE(t.exists("a.txt"));
  EXPECT_EQ(t.read("c.txt"), "A");

  // The last argument makes an existing target an error: with true b.txt keeps "B", with false it
  // takes the "A" of c.txt.
  EXPECT_FALSE(os::copy_file((t / "c.txt").c_str(), (t / "b.txt").c_str(), true));
  EXPECT_EQ(t.read("b.txt"), "B");
  EXPECT_TRUE(os::copy_file((t / "c.txt").c_str(), (t / "b.txt").c_str(), false));
  EXPECT_EQ(t.read("b.txt"), "A");
  EXPECT_FALSE(os::copy_file((t / "none.txt").c_str(), (t / "d.txt").c_str(), false));

  t.folder("sub");
  // Even an empty folder is refused, and the next check shows that it is still there.
  EXPECT_FALSE(os::delete_file((t / "sub").c_str()));
  EXPECT_TRUE(os::is_directory((t / "sub").c_str()));
  // The upper-case request removes b.txt from the disk, so the second delete, with the exact name,
  // finds nothing.
  EXPECT_TRUE(os::delete_file((t / "B.TXT").c_str()));
  EXPECT_FALSE(os::delete_file((t / "b.txt").c_str()));
}

TEST(OsFile, Folders) {
  TempFolder t;
  const std::string sub = t.path() + "\\Save";
  EXPECT_FALSE(os::is_directory(sub.c_str()));
  EXPECT_TRUE(os::create_directory(sub.c_str()));
  // An existing folder counts as failure, so a true result means that this very call made the
  // folder.
  EXPECT_FALSE(os::create_directory(sub.c_str()));
  EXPECT_TRUE(os::is_directory((t.path() + "\\save").c_str()));
  EXPECT_TRUE(os::path_exists(sub.c_str()));
  // Just the last component is created: x does not exist, so x\y fails.
  EXPECT_FALSE(os::create_directory((t.path() + "\\x\\y").c_str()));
  const std::string japanese = t.path() + "\\" + cp932("保存");
  EXPECT_TRUE(os::create_directory(japanese.c_str()));
  // The folder was asked for in CP932 bytes but must stand on disk under its UTF-8 name, the one
  // TempFolder looks for.
  EXPECT_TRUE(t.exists("保存"));
}

TEST(OsFile, FindFilesWithWildcards) {
  TempFolder t;
  t.file("save001.dat", "1");
  t.file("save002.DAT", "22");
  t.file("thumb.jpg", "j");
  t.file("noext", "");
  t.folder("dir.dat");
  // The Windows rules differ from a shell's: *.* also matches names without a dot, such as noext,
  // and letter case is ignored, so *.dat finds save002.DAT. Folders are matched like files.
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"*.*", {"dir.dat", "noext", "save001.dat", "save002.DAT", "thumb.jpg"}},
      {"*.dat", {"dir.dat", "save001.dat", "save002.DAT"}},
      {"save00?.dat", {"save001.dat", "save002.DAT"}},
      {"THUMB.JPG", {"thumb.jpg"}},
      {"*.png", {}},
  };
  for (const Case& c : cases) {
    std::vector<os::FoundEntry> entries;
    const bool found = os::find_files((t.path() + "\\" + c.pattern).c_str(), &entries);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    // The order of a listing is not part of the check; the expected names are written in byte
    // order to match this sort.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names) << c.pattern;
    EXPECT_EQ(found, !c.names.empty()) << c.pattern;
  }
  std::vector<os::FoundEntry> entries;
  ASSERT_TRUE(os::find_files((t / "save002.dat").c_str(), &entries));
  EXPECT_EQ(entries[0].size, 2);
  EXPECT_FALSE(entries[0].directory);
  // entries still holds save002.DAT from the call before. Finding the folder at index 0 shows that
  // a search replaces the list and does not append to it.
  ASSERT_TRUE(os::find_files((t / "dir.dat").c_str(), &entries));
  EXPECT_TRUE(entries[0].directory);
  EXPECT_FALSE(os::find_files((t / "none/*.*").c_str(), &entries));
}

TEST(OsFile, FileTimesSurviveAWrite) {
  TempFolder t;
  t.file("slot.dat", "0000");
  const int fd = os::open_file((t / "slot.dat").c_str(), os::kReadWrite, os::Disposition::open_existing);
  ASSERT_GE(fd, 0);
  os::FileTimes times;
  times.last_access = 1000000000LL * 1600000000;
  // Times are counts of nanoseconds, here 1500000000 seconds and 5 more. The odd 5 makes the last
  // comparison fail if any step rounds to microseconds.
  times.last_write = 1000000000LL * 1500000000 + 5;
  ASSERT_TRUE(os::set_file_times(fd, times));
  EXPECT_EQ(os::write_file(fd, "1", 1), 1);
  os::FileTimes now;
  ASSERT_TRUE(os::get_file_times(fd, &now));
  EXPECT_NE(now.last_write, times.last_write);
  // Writing moves the modification time to the present, so old times have to be put back after the
  // write; setting them before it, as above, is not enough.
  ASSERT_TRUE(os::set_file_times(fd, times));
  ASSERT_TRUE(os::get_file_times(fd, &now));
  EXPECT_EQ(now.last_write, times.last_write);
  os::close_file(fd);
}

TEST(OsFile, AtomicWriteReplacesWhole) {
  TempFolder t;
  t.file("system.dat", "old contents");
  ASSERT_TRUE(os::write_file_atomic((t / "system.dat").c_str(), "new", 3));
  EXPECT_EQ(t.read("system.dat"), "new");
  // Zero bytes is a valid length: the result is an existing empty file, which read tells apart
  // from "<missing>".
  ASSERT_TRUE(os::write_file_atomic((t / "fresh.dat").c_str(), "", 0));
  EXPECT_EQ(t.read("fresh.dat"), "");
  std::vector<os::FoundEntry> entries;
  os::find_files((t / "*").c_str(), &entries);
  EXPECT_EQ(entries.size(), 2u);  // no temporary file left
}

TEST(OsFile, AtomicWriteThatFailsLeavesTheOldFile) {
  TempFolder t;
  t.file("save001.dat", "the old save");
  const std::string big(1 << 20, 'x');
  // A file-size limit makes the write fail half way, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Lowering just the soft limit lets the process raise it again without privileges. At 4096
  // bytes, a write of 1048576 cannot finish.
  small.rlim_cur = 4096;
  // Passing the limit raises SIGXFSZ, which ends the process by default. With the signal ignored,
  // the write returns an error instead, and that error is what the test needs.
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = os::write_file_atomic((t / "save001.dat").c_str(), big.data(), big.size());
  // The limit holds for the whole process, including test output sent to a file, so it is lifted
  // before any check can report.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  EXPECT_EQ(t.read("save001.dat"), "the old save");
  std::vector<os::FoundEntry> entries;
  os::find_files((t / "*").c_str(), &entries);
  // One entry means that the partly written temporary is gone as well as the old save being kept.
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_FALSE(os::write_file_atomic((t / "no/folder.dat").c_str(), "x", 1));
}

// The in-place changes act on the folder's own entry: a regular file is changed, a link (to a
// file, to nothing, to a folder), a folder and a FIFO are refused and nothing they lead to
// changes; a missing file is created (read: empty).
TEST(OsFile, InPlaceChangesNeverFollowALink) {
  TempFolder t;
  t.folder("inside");
  t.folder("outside");
  t.file("outside/victim.txt", "precious");
  const struct {
    const char* name;
    // Lambdas without captures convert to this plain function pointer, which is why the folder and
    // the path arrive as arguments.
    void (*make)(const TempFolder& t, const std::string& path);
    bool usable;
  } entries[] = {
      {"regular", [](const TempFolder& t, const std::string&) { t.file("inside/entry", "old"); }, true},
      {"missing", [](const TempFolder&, const std::string&) {}, true},
      {"link to a file", [](const TempFolder& t, const std::string& path) { symlink((t / "outside/victim.txt").c_str(), path.c_str()); }, false},
      {"link to nothing", [](const TempFolder& t, const std::string& path) { symlink((t / "outside/none.txt").c_str(), path.c_str()); }, false},
      {"link to a folder", [](const TempFolder& t, const std::string& path) { symlink((t / "outside").c_str(), path.c_str()); }, false},
      {"folder", [](const TempFolder&, const std::string& path) { mkdir(path.c_str(), 0755); }, false},
      {"fifo", [](const TempFolder&, const std::string& path) { mkfifo(path.c_str(), 0644); }, false},
  };
  for (const auto& e : entries) {
    // Change 0 appends, 1 empties and 2 reads. The entry is made afresh for each, so one change
    // cannot affect the result of the next.
    for (int change = 0; change < 3; ++change) {
      const std::string path = t / "inside/entry";
      // remove_all deletes a symbolic link itself and not what it points to, so victim.txt
      // outlives the clean-up and serves every row.
      std::filesystem::remove_all(path);
      e.make(t, path);
      std::string contents = "unchanged";
      // An ordinary blocking open of a FIFO waits for the other end, so the fifo row also needs a
      // refusal that does not wait.
      const bool done = change == 0   ? os::append_own_file(path.c_str(), "+new", 4)
                        : change == 1 ? os::empty_own_file(path.c_str())
                                      : os::read_own_file(path.c_str(), &contents);
      EXPECT_EQ(done, e.usable) << e.name << " " << change;
      EXPECT_EQ(t.read("outside/victim.txt"), "precious") << e.name << " " << change;
      // This is the target of the link to nothing; a change that followed the link and created the
      // file would show here.
      EXPECT_EQ(t.read("outside/none.txt"), "<missing>") << e.name << " " << change;
      if (!e.usable) continue;
      // For the missing entry the earlier text is empty, so an append gives "+new" where the
      // regular file gives "old+new". A read must likewise clear contents, which started as
      // "unchanged".
      const std::string old = std::string(e.name) == "regular" ? "old" : "";
      if (change == 0) {
        EXPECT_EQ(t.read("inside/entry"), old + "+new") << e.name;
      } else if (change == 1) {
        EXPECT_EQ(t.read("inside/entry"), "") << e.name;
      } else {
        EXPECT_EQ(contents, old) << e.name;
      }
    }
  }
}

// A whole-file write replaces a link at the name with a file of its own; the link's target, and
// the target's permissions, stay as they were.
TEST(OsFile, AtomicWriteReplacesALinkInsteadOfFollowingIt) {
  TempFolder t;
  t.folder("outside");
  t.file("outside/victim.txt", "precious");
  // The set-user-ID bit and 0755 differ from the 0644 expected below, so a mode taken over through
  // the link would be noticed.
  chmod((t / "outside/victim.txt").c_str(), 04755);
  for (const char* target : {"outside/victim.txt", "outside/none.txt", "outside"}) {
    // Removes the regular file left by the previous round, since symlink fails if the name exists.
    // In the first round there is nothing to remove and the error is ignored.
    unlink((t / "entry").c_str());
    ASSERT_EQ(symlink((t / target).c_str(), (t / "entry").c_str()), 0);
    ASSERT_TRUE(os::write_file_atomic((t / "entry").c_str(), "mine", 4)) << target;
    struct stat st;
    // lstat describes the entry itself; stat would follow a link that was still there and report
    // on its target.
    ASSERT_EQ(lstat((t / "entry").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << target;
    EXPECT_EQ(st.st_mode & 07777, 0644u) << target;
    EXPECT_EQ(t.read("entry"), "mine") << target;
    EXPECT_EQ(t.read("outside/victim.txt"), "precious") << target;
    EXPECT_EQ(t.read("outside/none.txt"), "<missing>") << target;
  }
}

// Only the writer's own temporary names go: NAME.XXXXXX.tmp with six letters or digits.
TEST(OsFile, StaleTemporariesOfTheAtomicWriterAreRemoved) {
  TempFolder t;
  // The names to keep are near misses: one without the ending, one with a hyphen among the six
  // characters, one with five characters, and .abcdef.tmp with nothing before its first dot.
  const struct {
    const char* name;
    bool stale;
  } names[] = {
      {"save001.dat.a1B2c3.tmp", true}, {"system.dat.XXXXXX.tmp", true}, {"x.zzzzzz.tmp", true},
      {"save001.dat", false},           {"notes.backup", false},         {"save001.dat.a1B2c3", false},
      {"a.b1-2c3.tmp", false},          {"a.b12c3.tmp", false},          {".abcdef.tmp", false},
      {"plain.tmp", false},
  };
  for (const auto& n : names) t.file(n.name, "x");
  t.folder("sub");
  t.file("sub/deep.dat.abcdef.tmp", "x");
  // The result counts the files removed, here the three rows marked stale.
  EXPECT_EQ(os::remove_stale_temporaries(t.path().c_str()), 3);
  for (const auto& n : names) EXPECT_EQ(t.read(n.name) == "<missing>", n.stale) << n.name;
  EXPECT_EQ(t.read("sub/deep.dat.abcdef.tmp"), "x");  // only the folder itself
}

TEST(OsFile, ReadWholeFile) {
  TempFolder t;
  // 100000 bytes are 24 blocks of 4096 and 1696 more, so a reader working in such blocks meets
  // both full ones and a short last one.
  const std::string data(100000, 'q');
  t.file("big.bin", data);
  std::string got;
  ASSERT_TRUE(os::read_whole_file((t / "BIG.bin").c_str(), &got));
  EXPECT_EQ(got, data);
  EXPECT_FALSE(os::read_whole_file((t / "none").c_str(), &got));
}

}  // namespace
