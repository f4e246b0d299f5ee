// ".pac" archives: stored entries read in place, deflated entries inflated, and damaged archives
// refused with one log line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/temp_folder.h"
#include "files/zip_builder.h"
#include "kuv/core/options.h"
#include "kuv/files/files.h"
#include "os/folders.h"
#include "os/text.h"
#include "platform/file.h"

namespace {

using files_test::build_zip;
using files_test::TempFolder;
using files_test::ZipItem;
using files_test::ZipLayout;

std::string read_fd(int fd, size_t size) {
  std::string out(size, '\0');
  size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, out.data() + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string pattern(size_t size) {
  std::string out;
  for (size_t i = 0; i < size; ++i) out.push_back(static_cast<char>('a' + (i * 7 + i / 13) % 26));
  return out;
}

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = kuv::options();
    kuv::options().game_folder = game_.path();
    adv::os::set_save_folder("");
    kuv::files_set_log_observer([this](int, const std::string& line) { log_.push_back(line); });
    KuvSystemPathInit();
  }
  void TearDown() override {
    KuvSystemPathUninit();
    kuv::files_set_log_observer(nullptr);
    kuv::options() = saved_;
  }
  struct Opened {
    std::string data = "<none>";
    uint32_t info[3] = {0, 0, 0};
  };
  Opened open(const std::string& name) {
    Opened o;
    const int fd = KuvFileCreate(name.c_str(), o.info);
    if (fd >= 0) {
      o.data = read_fd(fd, o.info[2]);
      close(fd);
    }
    return o;
  }

  TempFolder game_;
  std::vector<std::string> log_;
  kuv::Options saved_;
};

TEST_F(ArchiveTest, StoredAndDeflatedEntries) {
  const std::string big = pattern(200000);
  game_.file("bg.pac", build_zip({{"Back01.png", "stored bytes"},
                                  {"sub/Deep.txt", big, true},
                                  {adv::os::utf8_to_cp932("名前.txt"), "cp932 name"},
                                  {"ユニ.txt", "utf8 name", false, true},
                                  {"folder/", ""}}));
  ASSERT_EQ(KuvSystemPathSet("bg"), 1);

  const Opened stored = open("back01.PNG");
  EXPECT_EQ(stored.data, "stored bytes");
  EXPECT_EQ(stored.info[1], static_cast<uint32_t>(KUV_FILE_STORED));
  EXPECT_EQ(stored.info[2], 12u);
  EXPECT_EQ(stored.info[0], 30u + 10u);  // right after the first local header and name

  const Opened deflated = open("SUB\\deep.txt");
  EXPECT_EQ(deflated.data, big);
  EXPECT_EQ(deflated.info[0], 0u);
  EXPECT_EQ(deflated.info[1], static_cast<uint32_t>(KUV_FILE_INFLATED));
  EXPECT_EQ(deflated.info[2], big.size());

  EXPECT_EQ(open(adv::os::utf8_to_cp932("名前.txt")).data, "cp932 name");
  EXPECT_EQ(open(adv::os::utf8_to_cp932("ユニ.txt")).data, "utf8 name");
  EXPECT_EQ(open("bg\\back01.png").data, "stored bytes");  // the archive's name as a folder
  EXPECT_EQ(open("folder").data, "<none>");
  EXPECT_EQ(open("bg.pac").info[1], static_cast<uint32_t>(KUV_FILE_LOOSE));
  EXPECT_TRUE(log_.empty());
}

// Archives as common tools write them (the files under tests/files/fixtures, each holding
// data/画像.txt, data/plain.txt and data/long.txt):
//   infozip.pac        zip -qrX (Linux: UTF-8 names without the UTF-8 flag, stored and deflated)
//   infozip_zip64.pac  zip -qrX -fz (ZIP64 end record and ZIP64 extra fields)
//   sevenzip.pac       7z a -tzip (flagged UTF-8 names)
//   bsdtar.pac         bsdtar --format zip (data descriptors)
//   python.pac         Python's zipfile, deflated
TEST_F(ArchiveTest, ArchivesMadeByOtherTools) {
  const std::string long_text = [] {
    std::string out;
    for (int i = 0; i < 40; ++i) out += "line of text\n";
    return out;
  }();
  for (const char* tool : {"infozip", "infozip_zip64", "sevenzip", "bsdtar", "python"}) {
    const std::string fixture = std::string(ADV_SOURCE_DIR) + "/tests/files/fixtures/" + tool + ".pac";
    game_.file("tool.pac", read_file(fixture));
    log_.clear();
    ASSERT_EQ(KuvSystemPathSet("tool"), 1) << tool << ": " << (log_.empty() ? "" : log_[0]);
    EXPECT_EQ(open("data\\" + adv::os::utf8_to_cp932("画像.txt")).data, "image") << tool;
    EXPECT_EQ(open("DATA\\plain.txt").data, "abc") << tool;
    EXPECT_EQ(open("data/long.txt").data, long_text) << tool;
    EXPECT_TRUE(log_.empty()) << tool << ": " << log_[0];
    KuvSystemPathClear();
  }
}

// Names without the UTF-8 flag are in the writer's code page: CP932 bytes, or UTF-8 ones found by
// their CP932 form; an Info-ZIP Unicode Path field names the entry when it belongs to the name.
TEST_F(ArchiveTest, UnflaggedNamesAreFoundInEitherCodePage) {
  const std::string sjis = adv::os::utf8_to_cp932("名前.txt");
  game_.file("names.pac",
             build_zip({{"ユニ.txt", "unflagged utf8"},
                        {"\xF0\x9F\x98\x80.txt", "no cp932 form"},
                        {"old.txt", "field of another name", false, false,
                         files_test::unicode_path_field("older.txt", "新しい.txt")},
                        {"x.txt", "field of its name", false, false, files_test::unicode_path_field("x.txt", "表.txt")},
                        {sjis, "cp932"}}));
  ASSERT_EQ(KuvSystemPathSet("names"), 1);
  EXPECT_EQ(open(adv::os::utf8_to_cp932("ユニ.txt")).data, "unflagged utf8");
  EXPECT_EQ(open("\xF0\x9F\x98\x80.txt").data, "no cp932 form");  // found by its bytes alone
  EXPECT_EQ(open("old.txt").data, "field of another name");
  EXPECT_EQ(open(adv::os::utf8_to_cp932("新しい.txt")).data, "<none>");
  EXPECT_EQ(open(adv::os::utf8_to_cp932("表.txt")).data, "field of its name");
  EXPECT_EQ(open("x.txt").data, "field of its name");
  EXPECT_EQ(open(sjis).data, "cp932");
  EXPECT_TRUE(log_.empty());
}

TEST_F(ArchiveTest, FilePointerWithinAStoredEntry) {
  game_.file("a.pac", build_zip({{"first.bin", "xxxxxxxx"}, {"Script.src", "Sv20STMPrest"}}));
  ASSERT_EQ(KuvSystemPathSet("a"), 1);
  uint32_t info[3] = {};
  const int fd = KuvFileCreate("script.src", info);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(KuvFileSetFilePointer(fd, info, 4), 4);
  EXPECT_EQ(read_fd(fd, 4), "STMP");
  EXPECT_EQ(KuvFileSetFilePointer(fd, info, 13), -1);
  close(fd);
}

TEST_F(ArchiveTest, LooseFilesComeBeforeArchivesAndArchivesGoInOrder) {
  game_.file("one.pac", build_zip({{"x.txt", "one x"}, {"y.txt", "one y"}}));
  game_.file("two.pac", build_zip({{"x.txt", "two x"}, {"z.txt", "two z", true}}));
  game_.file("y.txt", "loose y");
  ASSERT_EQ(KuvSystemPathSet("two"), 1);
  ASSERT_EQ(KuvSystemPathSet("one"), 1);
  EXPECT_EQ(open("x.txt").data, "two x");
  EXPECT_EQ(open("y.txt").data, "loose y");
  EXPECT_EQ(open("z.txt").data, "two z");
  KuvSystemPathClear();
  EXPECT_EQ(open("z.txt").data, "<none>");
}

TEST_F(ArchiveTest, DamagedArchivesAreNotRegistered) {
  ZipLayout layout;
  const std::string good = build_zip({{"a.txt", "aaaa"}, {"b.txt", pattern(5000), true}}, &layout);

  std::string past_end = good;  // the second entry's data said to be far longer than the archive
  files_test::set32(&past_end, layout.directory_offset + 46 + 5 + 20, 0x7FFFFFFF);
  std::string directory_out = good;  // the directory said to begin past the end record
  files_test::set32(&directory_out, layout.end_offset + 16, layout.end_offset + 100);
  std::string bad_record = good;
  files_test::set32(&bad_record, layout.directory_offset, 0x12345678);
  std::string two_sizes = good;  // a stored entry whose sizes differ
  files_test::set32(&two_sizes, layout.directory_offset + 24, 3);

  // ZIP64 (as zip -fz writes it): the locator before the end record, the record it points to.
  const std::string zip64 = read_file(std::string(ADV_SOURCE_DIR) + "/tests/files/fixtures/infozip_zip64.pac");
  const size_t locator = zip64.size() - 22 - 20;
  const size_t record = static_cast<uint8_t>(zip64[locator + 8]) | static_cast<uint8_t>(zip64[locator + 9]) << 8;
  std::string no_locator = zip64;
  files_test::set32(&no_locator, locator, 0);
  std::string zip64_directory_out = zip64;  // the ZIP64 record's directory offset past the end
  files_test::set32(&zip64_directory_out, record + 48, static_cast<uint32_t>(zip64.size()));
  std::string zip64_huge = zip64;  // the ZIP64 record's directory offset beyond 4 GiB
  files_test::set32(&zip64_huge, record + 52, 1);

  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"cut_end", good.substr(0, good.size() - 5)},
      {"garbage", std::string(100, 'z')},
      {"empty", ""},
      {"past_end", past_end},
      {"directory_out", directory_out},
      {"bad_record", bad_record},
      {"two_sizes", two_sizes},
      {"no_locator", no_locator},
      {"zip64_directory_out", zip64_directory_out},
      {"zip64_huge", zip64_huge},
  };
  for (const Case& c : cases) {
    game_.file(std::string(c.name) + ".pac", c.bytes);
    log_.clear();
    EXPECT_EQ(KuvSystemPathSet(c.name), 0) << c.name;
    EXPECT_EQ(log_.size(), 1u) << c.name;
    EXPECT_EQ(open("a.txt").data, "<none>") << c.name;
    EXPECT_EQ(open("data\\plain.txt").data, "<none>") << c.name;
  }
}

TEST_F(ArchiveTest, DamagedEntriesAreNotFound) {
  ZipLayout layout;
  const std::string big = pattern(5000);
  std::string bytes = build_zip({{"a.txt", "aaaa"}, {"b.txt", big, true}, {"c.txt", big, true}, {"d.txt", "dd"}},
                                &layout);
  files_test::set32(&bytes, layout.local_headers[0], 0);           // a: local header gone
  bytes[layout.local_headers[1] + 30 + 5 + 10] ^= 0x55;           // b: deflated data damaged
  files_test::set32(&bytes, layout.directory_offset + 2 * (46 + 5) + 16, 0xDEADBEEF);  // c: wrong checksum
  // d: its local header claims a long extra field, pushing the data past the directory.
  bytes[layout.local_headers[3] + 28] = static_cast<char>(0xFF);
  bytes[layout.local_headers[3] + 29] = static_cast<char>(0xFF);
  game_.file("hurt.pac", bytes);
  ASSERT_EQ(KuvSystemPathSet("hurt"), 1);
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
    log_.clear();
    EXPECT_TRUE(open(name).data == "<none>") << name;
    EXPECT_EQ(log_.size(), 1u) << name;
  }
}

// An encrypted stored entry's data is longer than its file by the encryption header: the entry is
// not offered, and the rest of the archive is read.
TEST_F(ArchiveTest, AnEncryptedEntryIsLeftOutAndTheRestRead) {
  ZipLayout layout;
  std::string bytes = build_zip({{"secret.txt", "xxxxxxxxxxxxxxxxhide"}, {"open.txt", "open"}}, &layout);
  const size_t record = layout.directory_offset;
  bytes[record + 8] = 1;                                  // flags: encrypted
  files_test::set32(&bytes, record + 24, 4);              // its file: 16 bytes shorter than its data
  game_.file("locked.pac", bytes);
  ASSERT_EQ(KuvSystemPathSet("locked"), 1) << (log_.empty() ? "" : log_[0]);
  EXPECT_EQ(open("secret.txt").data, "<none>");
  EXPECT_EQ(open("open.txt").data, "open");
}

TEST_F(ArchiveTest, ArchiveReplacedAfterRegistrationIsNotRead) {
  game_.file("r.pac", build_zip({{"a.txt", "aaaa"}}));
  ASSERT_EQ(KuvSystemPathSet("r"), 1);
  ASSERT_EQ(unlink((game_ / "r.pac").c_str()), 0);
  game_.file("r.pac", std::string(200, 'q'));
  EXPECT_EQ(open("a.txt").data, "<none>");
  EXPECT_EQ(log_.size(), 1u);
}

}  // namespace
