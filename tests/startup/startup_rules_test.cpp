// The pure rules of the start-up: edition tokens, the screen-size table, command-line switches,
// trimming, and the names of saved data.
#include <gtest/gtest.h>

#include "core/identity.h"
#include "core/startup.h"
#include "save/save_folder.h"

namespace {

// Feeds plain values to the start-up's rule functions and compares what comes back, with no
// window, file or running engine needed. Except for the trimming test, each test is a table of
// inputs and expected results walked by one loop, and the input is streamed into the failure
// message so that a failing row can be told from its neighbours. The checks are EXPECT rather than
// ASSERT, so one bad row does not hide the rows after it. The tests share no state and can run in
// any order.
TEST(EditionTokens, CommentsSelectScreenRunModeAndFlags) {
  const struct {
    const char* comments;
    // ruby and pos21 start at 1 and their tokens, "-RUBY" and "-GRPOS", turn them to 0. The other
    // columns start at 0 or false and a token raises them.
    int row, ruby, pos21, run_mode;
    bool download, second, fixed;
  } cases[] = {
      {"", 0, 1, 1, 0, false, false, false},
      {"Game VGA", 1, 1, 1, 0, false, false, false},
      {"Game SVGA", 2, 1, 1, 0, false, false, false},
      {"Game VGA SVGA", 2, 1, 1, 0, false, false, false},  // " SVGA" is looked for first
      {"Game W600P", 3, 1, 1, 0, false, false, false},
      {"Game FHD", 5, 1, 1, 0, false, false, false},
      {"Game fhd", 0, 1, 1, 0, false, false, false},        // tokens are case-sensitive
      {"FHD", 0, 1, 1, 0, false, false, false},             // the space belongs to the token
      {"Game SVGA -DL", 2, 1, 1, 1, true, false, false},
      {"Game -RUBY -GRPOS", 0, 0, 0, 0, false, false, false},
      {"Game-BOOT2SKIP", 0, 1, 1, 0, false, true, false},
      {"Game -DL-DISWND", 0, 1, 1, 3, true, false, true},   // "-DISWND" wins the run mode
  };
  for (const auto& c : cases) {
    const AdvEdition e = AdvEditionFromComments(c.comments);
    EXPECT_EQ(e.screen_row, c.row) << c.comments;
    EXPECT_EQ(e.ruby_spacing, c.ruby) << c.comments;
    EXPECT_EQ(e.pos_slot_21, c.pos21) << c.comments;
    // "-DL" alone gives mode 1 and "-DISWND" gives 3. With both present the mode is 3, yet
    // download stays true, so the two results have to be checked apart.
    EXPECT_EQ(e.exe_run_mode, c.run_mode) << c.comments;
    EXPECT_EQ(e.download, c.download) << c.comments;
    // "Game-BOOT2SKIP" matches with no space before the dash, unlike the screen tokens, whose
    // leading space is part of the match.
    EXPECT_EQ(e.allow_second_instance, c.second) << c.comments;
    EXPECT_EQ(e.fixed_window, c.fixed) << c.comments;
  }
}

TEST(EditionTokens, ScreenSizeTable) {
  const struct {
    int index, width, height;
  } cases[] = {{0, 1280, 720}, {1, 640, 480},   {2, 800, 600},   {3, 960, 600}, {5, 1920, 1080},
               {8, 7680, 4320}, {9, 1280, 720}, {-1, 1280, 720}};
  for (const auto& c : cases) {
    // Indexes outside the table, here 9 and -1, give the same 1280 by 720 as row 0 instead of
    // failing, so a caller gets a usable size for them too.
    const AdvScreenSizeRow row = AdvScreenSizeRowOf(c.index);
    EXPECT_EQ(row.width, c.width) << c.index;
    EXPECT_EQ(row.height, c.height) << c.index;
    EXPECT_EQ(row.render_width, c.width) << c.index;
    EXPECT_EQ(row.render_height, c.height) << c.index;
  }
}

// The starting flags 0x09 are the bits 0x08 and 0x01. "/DIB" clears 0x08 and leaves 0x01, "/NA"
// clears 0x01 and leaves 0x08, and "/DX" sets 0x08 again. Switches act from left to right, so
// "/DIB/DX" ends at 0x09 and "/DX/DIB" at 0x01.
TEST(CommandLine, SwitchesAfterASlash) {
  const struct {
    const char* line;
    bool movie_skip;
    int32_t flags, word_96;
  } cases[] = {
      // start: flags 0x09, word 96 = 5
      {"", false, 0x09, 5},
      {"/MOVIESKIP /DX", true, 0x09, 5},
      {"/movieskip /dx /vs", false, 0x09, 5},  // case-sensitive
      {"/DIB", false, 0x01, 5},
      {"/NA", false, 0x08, 5},
      {"/VS", false, 0x09, 0},
      {"/DIB/DX", false, 0x09, 5},             // adjacent switches, in order
      {"/DX/DIB", false, 0x01, 5},
      {"/NA/VS/MOVIESKIP", true, 0x08, 0},
      {"//DIB", false, 0x01, 5},               // an empty switch is passed over
      {"/DIBX", false, 0x01, 5},               // a prefix is enough
      {"DIB NA", false, 0x09, 5},              // no slash, no switch
      {"/X/NA", false, 0x08, 5},
  };
  for (const auto& c : cases) {
    AdvSwitches s;
    // Both fields start non-zero because "/DIB", "/NA" and "/VS" only clear something; from zero
    // their effect could not be seen.
    s.flags = 0x09;
    s.word_96 = 5;
    AdvApplySwitches(c.line, &s);
    EXPECT_EQ(s.movie_skip, c.movie_skip) << c.line;
    EXPECT_EQ(s.flags, c.flags) << c.line;
    EXPECT_EQ(s.word_96, c.word_96) << c.line;
  }
}

TEST(FolderChecks, LengthAndCharactersOutsideShiftJis) {
  const struct {
    std::string path, folder;
    int result;
  } cases[] = {
      {"/games/a/advrun", "/games/a", 0},
      {"/games/a?b/advrun", "/games/a?b", 1},              // "?" stands for a character it cannot hold
      {"/games/\x95\x5C/advrun", "/games/\x95\x5C", 0},  // a trail byte 0x5C is no separator
      {"/games/\x81?x/advrun", "/games/\x81?x", 0},        // a "?" after a lead byte is its trail byte
      {"/games/\xE0?\x81/advrun", "/games/\xE0?\x81", 0},
      {"/games/\xF0?/advrun", "/games/\xF0?", 1},          // 0xF0 starts no two-byte character here
      {"/" + std::string(258, 'a'), "/", 0},
      {"/" + std::string(259, 'a'), "/", 1},                // 260 bytes: too long
  };
  // The length is measured on the whole path: the last row has the folder "/" and still fails,
  // because its path is 1 + 259 = 260 bytes. 259 bytes still pass.
  for (const auto& c : cases) EXPECT_EQ(AdvCheckGameFolder(c.path, c.folder), c.result) << c.folder;
}

// Only the ends are trimmed: the blank inside "My Game" stays, and a text made of blanks alone
// becomes empty.
TEST(Trim, BlanksAtBothEnds) {
  EXPECT_EQ(AdvTrimCopy(""), "");
  EXPECT_EQ(AdvTrimCopy(" \t\r\n\f\v"), "");
  EXPECT_EQ(AdvTrimCopy("  My Game \r\n"), "My Game");
  EXPECT_EQ(AdvTrimCopy("a b"), "a b");
}

// Names must match in full and in case, so "system.dat.bak" and "System.dat" are refused. Slot
// numbers have three digits or more, but the five zeros of "save00000.dat" do not pass. A "hist"
// name needs eight lower-case hex digits. "save-01.dat" is accepted while "save-02.dat" is not,
// though "save_tmp" does take -3.
TEST(SavedData, OnlyTheSystemsOwnFiles) {
  const struct {
    const char* name;
    bool saved;
  } cases[] = {
      {"system.dat", true},     {"config.dat", true},        {"access.dat", true},
      {"continue.dat", true},   {"save_tmp.dat", true},      {"save000.dat", true},
      {"save999.dat", true},    {"save1000.dat", true},      {"save000.jpg", true},
      {"hist0000001f.dat", true}, {"hist0000001f.jpg", true}, {"continue.jpg", true},
      {"save01.dat", false},    {"saveabc.dat", false},      {"save00000.dat", false},
      {"hist0000001F.dat", false}, {"hist001f.dat", false},  {"player.dat", false},
      {"photo.jpg", false},     {"System.dat", false},       {"system.dat.bak", false},
      {"setting.ini", false},
      {"save_swap.dat", true},  {"save-01.dat", true},       {"save_tmp-3.dat", true},
      {"save_tmp-.dat", false}, {"save_tmp-x.dat", false},   {"save-02.dat", false},
  };
  for (const auto& c : cases) EXPECT_EQ(AdvSaveFolderIsSavedData(c.name), c.saved) << c.name;
}

}  // namespace
