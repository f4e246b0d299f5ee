// The profile functions against the Windows semantics: reading and writing INI files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "files/temp_folder.h"
#include "os/profile.h"

namespace {

using files_test::TempFolder;

// Checks the INI functions mostly through two tables. A ReadCase gives the file's contents, one
// query, and the text and length expected back; a WriteCase gives the file before and after one
// call. The table loops delete game.ini before each row and write it again only if the row has
// contents, so rows do not depend on their order. ProfileTest supplies the temporary folder. The
// other tests cover integers, values read back after writing, refused calls and the spelling of
// file names.
struct ReadCase {
  const char* what;
  const char* contents;  // null: no file
  const char* section;
  const char* key;
  const char* default_value;
  // The size told to the function, not that of the real 128-byte buffer; small values force a cut.
  uint32_t size;
  // A std::string because lists of keys and sections hold NUL bytes between the names.
  std::string expected;  // the buffer's text up to the returned length
  uint32_t length;
};

// The main section occurs twice in different case, each time with its own Name. Lookups and key
// lists stop at the first one, while the section list names both.
const char kIni[] =
    "; comment\r\n"
    "[Main]\r\n"
    "  Name = Alpha Beta  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "Eq=a=b\r\n"
    ";Name=commented\r\n"
    "[ Other ]\r\n"
    "Name=other\r\n"
    "[main]\r\n"
    "Name=second main\r\n";

// Lengths leave out the final terminator but count the NUL after each listed name: Main, Other and
// main give 5 + 6 + 5 = 16. A value cut to size 6 keeps five characters and returns 5, size less
// one. A cut list returns size less two: at size 8, Name, its NUL and Q make 6.
const ReadCase kReadCases[] = {
    {"missing file", nullptr, "Main", "Name", "def", 64, "def", 3},
    {"missing file, null default", nullptr, "Main", "Name", nullptr, 64, "", 0},
    {"missing section", kIni, "None", "Name", "def", 64, "def", 3},
    {"missing key", kIni, "Main", "None", "def", 64, "def", 3},
    {"default loses trailing spaces", kIni, "Main", "None", "def   ", 64, "def", 3},
    {"default loses its quotes", kIni, "Main", "None", "\"q\"", 64, "q", 1},
    {"spaces around key and value", kIni, "Main", "Name", "", 64, "Alpha Beta", 10},
    {"case of section and key", kIni, "MAIN", "nAmE", "", 64, "Alpha Beta", 10},
    {"first of two sections", kIni, "main", "Name", "", 64, "Alpha Beta", 10},
    {"matching double quotes", kIni, "Main", "Quoted", "", 64, "  spaced  ", 10},
    {"matching single quotes", kIni, "Main", "Single", "", 64, "x", 1},
    {"lone quote kept", kIni, "Main", "Half", "", 64, "\"open", 5},
    {"empty value is not the default", kIni, "Main", "Empty", "def", 64, "", 0},
    {"key without equals gives the default", kIni, "Main", "NoEquals", "def", 64, "def", 3},
    {"value keeps later equals", kIni, "Main", "Eq", "", 64, "a=b", 3},
    {"commented key is not a key", kIni, "Main", ";Name", "def", 64, "def", 3},
    {"spaces inside brackets", kIni, "Other", "Name", "", 64, "other", 5},
    {"value cut to the buffer", kIni, "Main", "Name", "", 6, "Alpha", 5},
    {"LF line ends", "[s]\nk=v\n", "s", "k", "", 64, "v", 1},
    {"no line end at the end", "[s]\nk=last", "s", "k", "", 64, "last", 4},
    {"key before any section", "k=v\n[s]\n", "s", "k", "def", 64, "def", 3},
    {"key list of a section", kIni, "Main", nullptr, "", 64,
     std::string("Name\0Quoted\0Single\0Half\0Empty\0NoEquals\0Eq\0", 42), 42},
    {"key list cut", kIni, "Main", nullptr, "", 8, std::string("Name\0Q", 6), 6},
    {"key list of a missing section gives the default", kIni, "None", nullptr, "def", 64, "def", 3},
    {"section list", kIni, nullptr, nullptr, "", 64, std::string("Main\0Other\0main\0", 16), 16},
};

class ProfileTest : public ::testing::Test {
 protected:
  // Builds the path without creating the file, so a test can also ask for one that is absent.
  std::string path(const char* name = "game.ini") const { return folder_ / name; }
  // gtest constructs a new fixture for each test, which gives each its own folder.
  TempFolder folder_;
};

TEST_F(ProfileTest, ReadsAsWindowsDoes) {
  for (const ReadCase& c : kReadCases) {
    const std::string file = path();
    unlink(file.c_str());
    if (c.contents) folder_.file("game.ini", c.contents);
    char buffer[128];
    // The filling of X exposes a terminator that was not written; a zeroed buffer would hide it.
    std::memset(buffer, 'X', sizeof buffer);
    const uint32_t length = adv::os::get_private_profile_string(c.section, c.key, c.default_value, buffer, c.size,
                                                                 file.c_str());
    EXPECT_EQ(length, c.length) << c.what;
    // One byte beyond the returned length is compared so that the terminator is checked too. The
    // minimum keeps the comparison within the size the function was given.
    EXPECT_EQ(std::string(buffer, std::min(length + 1, c.size)), c.expected + std::string(1, '\0')) << c.what;
  }
}

TEST_F(ProfileTest, BufferOfSizeZeroIsLeftAlone) {
  folder_.file("game.ini", "[s]\nk=v\n");
  char buffer[4] = {'X', 'X', 'X', 'X'};
  // Size 0 has no room even for a terminator, so nothing may be written and the length is 0.
  EXPECT_EQ(adv::os::get_private_profile_string("s", "k", "", buffer, 0, path().c_str()), 0u);
  EXPECT_EQ(buffer[0], 'X');
}

TEST_F(ProfileTest, IntegersAsWindowsReadsThem) {
  folder_.file("game.ini", "[s]\nplain=42\nneg=-7\nplus=+3\ntail=12abc\nword=abc\nempty=\nhex=0x10\nbig=4294967297\n");
  // Digits are read until the first other character: 12abc gives 12, and 0x10 gives 0 because x
  // ends it. A word gives 0, but an empty value gives the default 99. 4294967297 is 2 to the 32nd
  // plus 1 and wraps to 1.
  struct Case {
    const char* key;
    int expected;
  } cases[] = {{"plain", 42}, {"neg", -7}, {"plus", 3}, {"tail", 12}, {"word", 0},
               {"empty", 99}, {"hex", 0}, {"big", 1}, {"missing", 99}};
  for (const Case& c : cases)
    EXPECT_EQ(adv::os::get_private_profile_int("s", c.key, 99, path().c_str()), c.expected) << c.key;
  EXPECT_EQ(adv::os::get_private_profile_int("s", "plain", 5, path("none.ini").c_str()), 5);
}

// before and after are whole file contents, compared with their line ends. A null value deletes
// the key, and a null key deletes the section.
struct WriteCase {
  const char* what;
  const char* before;  // null: no file
  const char* section;
  const char* key;
  const char* value;
  const char* after;   // null: no file
};

// A new key goes after the section's last entry, ahead of the blank line before the next section.
// New files get CRLF, while a file with LF keeps it. Replacing a value rewrites its line without
// the old outer spaces but with the key's old spelling; spaces and quotes in the new value are
// stored as given.
const WriteCase kWriteCases[] = {
    {"new file", nullptr, "s", "k", "v", "[s]\r\nk=v\r\n"},
    {"new key after the last entry", "[s]\r\na=1\r\n\r\n[t]\r\nb=2\r\n", "s", "k", "v",
     "[s]\r\na=1\r\nk=v\r\n\r\n[t]\r\nb=2\r\n"},
    {"new key in an empty section", "[s]\r\n[t]\r\n", "S", "k", "v", "[s]\r\nk=v\r\n[t]\r\n"},
    {"new section at the end", "[s]\r\na=1\r\n", "t", "k", "v", "[s]\r\na=1\r\n[t]\r\nk=v\r\n"},
    {"new section after a file without a last line end", "[s]\r\na=1", "t", "k", "v",
     "[s]\r\na=1\r\n[t]\r\nk=v\r\n"},
    {"replaced value keeps the key's spelling", "[s]\r\n  Key = old  \r\nz=1\r\n", "s", "KEY", "new",
     "[s]\r\nKey=new\r\nz=1\r\n"},
    {"LF file stays LF", "[s]\na=1\n", "s", "b", "2", "[s]\na=1\nb=2\n"},
    {"value kept as given", nullptr, "s", "k", " \"q\" ", "[s]\r\nk= \"q\" \r\n"},
    {"null value deletes the key", "[s]\r\na=1\r\nb=2\r\n", "s", "a", nullptr, "[s]\r\nb=2\r\n"},
    {"null key deletes the section", "[s]\r\na=1\r\n[t]\r\nb=2\r\n", "s", nullptr, nullptr, "[t]\r\nb=2\r\n"},
    {"deleting what is missing leaves no file", nullptr, "s", "a", nullptr, nullptr},
    {"comments and other sections untouched", "; top\r\n[s]\r\n;c\r\na=1\r\n", "s", "a", "2",
     "; top\r\n[s]\r\n;c\r\na=2\r\n"},
};

TEST_F(ProfileTest, WritesAsWindowsDoes) {
  for (const WriteCase& c : kWriteCases) {
    const std::string file = path();
    unlink(file.c_str());
    if (c.before) folder_.file("game.ini", c.before);
    // Deleting a key from a file that does not exist also reports success, and the next check
    // shows that no file was made for it.
    EXPECT_TRUE(adv::os::write_private_profile_string(c.section, c.key, c.value, file.c_str())) << c.what;
    EXPECT_EQ(folder_.read("game.ini"), c.after ? c.after : "<missing>") << c.what;
  }
}

TEST_F(ProfileTest, WrittenValuesReadBack) {
  const std::string file = path();
  ASSERT_TRUE(adv::os::write_private_profile_string("INSTALL", "SaveFold", "/games/save", file.c_str()));
  // The second call adds to the section the first one made; both values are read back below to
  // show that neither was lost.
  ASSERT_TRUE(adv::os::write_private_profile_string("INSTALL", "Count", "12", file.c_str()));
  char buffer[64];
  EXPECT_EQ(adv::os::get_private_profile_string("install", "savefold", "", buffer, sizeof buffer, file.c_str()), 11u);
  EXPECT_STREQ(buffer, "/games/save");
  EXPECT_EQ(adv::os::get_private_profile_int("INSTALL", "Count", 0, file.c_str()), 12);
}

TEST_F(ProfileTest, WritingFailsWithoutAFolderOrSection) {
  // The missing folder is not created on the caller's behalf; the write fails.
  EXPECT_FALSE(adv::os::write_private_profile_string("s", "k", "v", (folder_ / "no/such.ini").c_str()));
  EXPECT_FALSE(adv::os::write_private_profile_string(nullptr, "k", "v", path().c_str()));
  // A refused call must not leave an empty file behind.
  EXPECT_FALSE(folder_.exists("game.ini"));
}

TEST_F(ProfileTest, BackslashPathsAndCaseOfTheFileName) {
  folder_.file("Setting.ini", "[DebugWindow]\r\nHistory=0\r\n");
  const std::string windows_path = folder_.path() + "\\setting.INI";
  // The stored 0 differs from the default 1, so a lookup that missed the file because of its case
  // or the backslash would fail here. The next line asks for a key that is absent and gets the
  // default.
  EXPECT_EQ(adv::os::get_private_profile_int("DebugWindow", "History", 1, windows_path.c_str()), 0);
  EXPECT_EQ(adv::os::get_private_profile_int("DebugWindow", "SE", 1, windows_path.c_str()), 1);
}

}  // namespace
