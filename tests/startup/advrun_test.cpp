// advrun as the system starts a game: exit codes, identity, first start, config.dat, switches,
// the script freshness check, a second instance.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "startup/game_run.h"
#include "startup/pe_builder.h"
#include "startup/file_io.h"
#include "util/bytes.h"

namespace {

using startup_test::GameRun;
using startup_test::GameSpec;
using startup_test::ReadFile;
using startup_test::WriteFile;

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Packs the words as config.dat stores them, four bytes each through ByteWriter. Words() is the
// inverse.
std::string Record(std::initializer_list<int32_t> words) {
  adv::ByteWriter out;
  for (int32_t w : words) out.i32(w);
  return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

// Up to three bytes left at the end are dropped, and a missing or short record gives fewer words.
// The tests therefore assert the count before they index.
std::vector<int32_t> Words(const std::string& bytes) {
  std::vector<int32_t> words;
  adv::ByteReader in(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  while (in.remaining() >= 4) words.push_back(in.i32());
  return words;
}

// Every failing case leaves out one piece of the game's identity, and the code in brackets tells
// which one was missed. A start-up that cannot go on ends with 1 after showing its message.
TEST(Advrun, ExitCodesOfTheStartUp) {
  const struct {
    const char* name;
    GameSpec spec;
    int code;
    const char* shown;
  } cases[] = {
      {"a game", GameSpec{}, 0, "システムファイルを作成。"},
      {"no version block", GameSpec{.version_ini = false}, 1, "ファイル情報が見つかりませんでした。[0x0001]"},
      {"no company", GameSpec{.company = ""}, 1, "会社名が見つかりませんでした。[0x0004]"},
      {"no product", GameSpec{.product = ""}, 1, "製品名が見つかりませんでした。[0x0006]"},
      {"no file name", GameSpec{.original = ""}, 1, "実行ファイル名が見つかりませんでした。[0x0007]"},
  };
  for (const auto& c : cases) {
    GameRun run(c.spec);
    EXPECT_EQ(run.Run(), c.code) << c.name;
    EXPECT_TRUE(Has(run.output(), c.shown)) << c.name << "\n" << run.output();
  }
}

TEST(Advrun, FolderChecks) {
  GameRun outside_cp932(GameSpec{}, "game_\xF0\x9F\x98\x80");  // an emoji has no Shift-JIS form
  EXPECT_EQ(outside_cp932.Run(), 1);
  EXPECT_TRUE(Has(outside_cp932.output(), "SHIFT-JIS 以外の文字コード")) << outside_cp932.output();
  // The Shift-JIS trail byte 0x5C is also the backslash, so code that splits such a path byte by
  // byte would break the folder name in two.
  GameRun japanese(GameSpec{}, "ゲーム表示");  // "表" has the trail byte 0x5C, "示" none special
  EXPECT_EQ(japanese.Run(), 0) << japanese.output();

  // A plain file already has the name of the save folder, so the folder cannot be created.
  GameRun blocked;
  WriteFile(blocked.save(), std::string("a file where the folder should be"));
  EXPECT_EQ(blocked.Run(), 1);
  EXPECT_TRUE(Has(blocked.output(), "セーブフォルダの作成に失敗しました。")) << blocked.output();
}

// The default window is 1280 x 720, so its corner lies at (1920 - 1280) / 2 = 320 and (1080 - 720)
// / 2 = 180. The answer "full" changes none of these four words.
TEST(Advrun, FirstStartWindowAndConfigDat) {
  GameRun run;
  EXPECT_EQ(run.Run({"--answer", "full"}), 0);
  EXPECT_TRUE(Has(run.output(), "first-start window \"StartupTest\"")) << run.output();
  EXPECT_TRUE(Has(run.output(), "-> full"));
  // Centred on the 1920 x 1080 headless desktop; flag 0x08 always saved.
  const std::vector<int32_t> words = Words(ReadFile(run.save() + "/config.dat"));
  ASSERT_EQ(words.size(), 9u);
  EXPECT_EQ(words[0], 320);
  EXPECT_EQ(words[1], 180);
  EXPECT_EQ(words[2], 1280);
  EXPECT_EQ(words[3], 720);
  EXPECT_TRUE(words[4] & 0x08);
  EXPECT_TRUE(fs::exists(run.save() + "/system.dat"));

  // With system.dat there, the window is not shown again.
  EXPECT_EQ(run.Run(), 0);
  EXPECT_FALSE(Has(run.output(), "first-start window"));
}

// Both variants are chosen through the Comments string of the version data alone; everything else
// in the game stays at its default.
TEST(Advrun, NoFirstStartWindowWhenTheDesktopIsNotLarger) {
  for (const char* comments : {"Big FHD", "Kiosk -DISWND"}) {
    GameRun run(GameSpec{.comments = comments});
    EXPECT_EQ(run.Run(), 0) << comments;
    EXPECT_FALSE(Has(run.output(), "first-start window")) << comments;
  }
}

// A record is taken whole or not at all. One that is too short, empty or absurdly wide gives way
// to the defaults, so x becomes 320 even where the file said 50. A width that is merely too small
// does not cost the rest of the record: x and word 5 survive. All nine words are written back in
// each case.
TEST(Advrun, ConfigDatIsReadOrReplaced) {
  const struct {
    const char* name;
    std::string before;
    int32_t x, word_84;
  } cases[] = {
      // The platform words come back as read; defaults centre the window and hold 0.
      {"present", Record({50, 60, 1000, 700, 9, 4, 0, 0, 1}), 50, 4},
      {"below the minimum width", Record({50, 60, 100, 700, 9, 4, 0, 0, 1}), 50, 4},
      {"short", Record({50, 60, 1000, 700}), 320, 0},
      {"empty", "", 320, 0},
      {"absurd", Record({50, 60, 0x40000000, 700, 9, 4, 0, 0, 1}), 320, 0},
  };
  for (const auto& c : cases) {
    GameRun run;
    fs::create_directories(run.save());
    WriteFile(run.save() + "/config.dat", c.before);
    EXPECT_EQ(run.Run(), 0) << c.name;
    const std::vector<int32_t> words = Words(ReadFile(run.save() + "/config.dat"));
    ASSERT_EQ(words.size(), 9u) << c.name;
    EXPECT_EQ(words[0], c.x) << c.name;
    EXPECT_EQ(words[5], c.word_84) << c.name;
  }
}

// The record on disk starts with flags 0x09 and 7 in word 7. /NA clears bit 0x01, giving 0x08, and
// /VS sets word 7 to 0. One argument may hold several switches, and lower-case spellings are
// ignored.
TEST(Advrun, CommandLineSwitchesReachTheParameters) {
  const struct {
    std::vector<std::string> switches;
    bool folder_first;
    int32_t flags, word_96;
  } cases[] = {
      {{}, false, 0x09, 7},
      {{"/NA"}, false, 0x08, 7},
      {{"/VS"}, false, 0x09, 0},
      {{"/NA/VS"}, false, 0x08, 0},
      {{"/na", "/vs"}, false, 0x09, 7},
      {{"/MOVIESKIP", "/DIB", "/NA"}, false, 0x08, 7},  // DIB clears 0x08; it is set again when saved
      {{"/NA", "/VS"}, true, 0x08, 0},                   // after the game folder
      // Values of platform options are never switches, also those of a repeated option.
      {{"--text", "/NA", "--text", "x"}, false, 0x09, 7},
      {{"--file", "/VS", "--file", "/tmp/y.txt", "--debug-dump", "3"}, false, 0x09, 7},
      {{"--debug", "/NA"}, false, 0x08, 7},  // a flag takes no value
  };
  for (const auto& c : cases) {
    GameRun run;
    // The save folder is made by hand because the prepared config.dat has to be there before the
    // first run.
    fs::create_directories(run.save());
    WriteFile(run.save() + "/config.dat", Record({50, 60, 1280, 720, 0x09, 0, 0, 7, 1}));
    EXPECT_EQ(run.Run(c.switches, 5, c.folder_first), 0);
    const std::vector<int32_t> words = Words(ReadFile(run.save() + "/config.dat"));
    ASSERT_EQ(words.size(), 9u);
    EXPECT_EQ(words[4], c.flags) << c.switches.size();
    EXPECT_EQ(words[7], c.word_96) << c.switches.size();
  }
}

class Freshness : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(run_.Run(), 0);  // system.dat of build 100
    system_before_ = ReadFile(run_.save() + "/system.dat");
    ASSERT_FALSE(system_before_.empty());
    // Two files that belong to a saved game and two that only share their extensions. The second
    // pair shows that deletion goes by the name and not by ".dat" or ".jpg".
    for (const char* name : {"save001.dat", "save001.jpg", "player.dat", "photo.jpg"})
      WriteFile(run_.save() + "/" + name, std::string("x"));
  }
  bool Kept(const char* name) const { return fs::exists(run_.save() + "/" + name); }

  GameRun run_;
  std::string system_before_;
};

TEST_F(Freshness, SameBuildGoesOn) {
  EXPECT_EQ(run_.Run(), 0);
  EXPECT_FALSE(Has(run_.output(), "スクリプトファイルが更新されています"));
  EXPECT_TRUE(Kept("save001.dat"));
}

TEST_F(Freshness, NewBuildAnsweredYesDeletesOnlyTheSavedData) {
  run_.WriteScript(101);
  EXPECT_EQ(run_.Run({"--answer", "yes"}), 0);
  EXPECT_TRUE(Has(run_.output(), "スクリプトファイルが更新されています")) << run_.output();
  EXPECT_FALSE(Kept("save001.dat"));
  EXPECT_FALSE(Kept("save001.jpg"));
  EXPECT_TRUE(Kept("player.dat"));
  EXPECT_TRUE(Kept("photo.jpg"));
  EXPECT_TRUE(Has(run_.output(), "システムファイルを作成。"));  // a new system.dat was made
}

// Declining is a normal end, hence exit code 0. system.dat keeps its old stamp byte for byte, so
// the build still differs at the next start and the question comes up again.
TEST_F(Freshness, NewBuildAnsweredNoEndsAndKeepsEverything) {
  run_.WriteScript(101);
  EXPECT_EQ(run_.Run({"--answer", "no"}), 0);
  EXPECT_TRUE(Has(run_.output(), "-> no"));
  EXPECT_EQ(ReadFile(run_.save() + "/system.dat"), system_before_);
  EXPECT_TRUE(Kept("save001.dat"));
}

// The answer "no" is passed on purpose: had the question been asked, the save would have been
// kept. That it is gone shows the data was cleared without asking.
TEST_F(Freshness, FixedWindowEditionClearsWithoutAsking) {
  run_.WriteVersionIni(GameSpec{.comments = "Kiosk -DISWND"});
  run_.WriteScript(101);
  EXPECT_EQ(run_.Run({"--answer", "no"}), 0);
  EXPECT_FALSE(Has(run_.output(), "スクリプトファイルが更新されています"));
  EXPECT_FALSE(Kept("save001.dat"));
}

// With "yes" waiting as the answer, a question asked by mistake would delete the saves, and the
// checks below would catch it.
TEST_F(Freshness, MissingScriptDeletesNothing) {
  fs::remove(run_.game() + "/Script.src");
  EXPECT_EQ(run_.Run({"--answer", "yes"}), 0);
  EXPECT_FALSE(Has(run_.output(), "スクリプトファイルが更新されています"));
  EXPECT_TRUE(Kept("save001.dat"));
  EXPECT_TRUE(Kept("system.dat"));
}

// Script.src files the load refuses: the first 12 bytes of a good one, or less, or another mark.
struct BrokenScript {
  const char* name;
  std::string bytes;
};
// The lengths are given explicitly because the bytes contain zeroes; built from a plain C string,
// each would end at the first one.
const BrokenScript kBrokenScripts[] = {
    {"empty", ""},
    {"shorter than its header", std::string("Sv20\x65\0\0\0", 8)},
    {"wrong mark", std::string("Sv19\x65\0\0\0\x0c\0\0\0\0\0\0\0", 16)},
};

// All the broken scripts share one save folder, so each must leave system.dat and the saves as it
// found them for the next to start from the same state.
TEST_F(Freshness, ARefusedScriptIsNeverAskedAboutAndDeletesNothing) {
  for (const BrokenScript& broken : kBrokenScripts) {
    WriteFile(run_.game() + "/Script.src", broken.bytes);
    EXPECT_EQ(run_.Run({"--answer", "yes"}), 0) << broken.name;
    EXPECT_FALSE(Has(run_.output(), "スクリプトファイルが更新されています")) << broken.name;
    EXPECT_TRUE(Has(run_.output(), "script load error")) << broken.name;
    EXPECT_TRUE(Kept("save001.dat")) << broken.name;
    EXPECT_TRUE(Kept("save001.jpg")) << broken.name;
    EXPECT_EQ(ReadFile(run_.save() + "/system.dat"), system_before_) << broken.name;
  }
}

// Without a readable system.dat and without the game files its defaults come from, the run ends
// and leaves no system.dat behind (one with a wrong build stamp would ask to delete the saves as
// soon as the game is whole again).
TEST(Advrun, DefaultsThatCannotBeBuiltWriteNoSystemData) {
  struct Case {
    // An empty replacement means removal, so a case with an empty file cannot be written in this
    // table.
    const char* name;
    const char* file;
    std::string replacement;  // empty: the file is removed
  };
  const Case cases[] = {
      {"no Text.dat", "Text.dat", ""},
      {"no File.dat", "File.dat", ""},
      {"no Script.src", "Script.src", ""},
      {"a refused Script.src", "Script.src", std::string("Sv20\x65\0\0\0", 8)},
  };
  for (const Case& c : cases) {
    GameRun run;
    if (c.replacement.empty())
      fs::remove(run.game() + "/" + c.file);
    else
      WriteFile(run.game() + "/" + c.file, c.replacement);
    // The run still ends with 0 although nothing could be built; the message and the absence of
    // both system.dat and access.dat are what show the failure.
    EXPECT_EQ(run.Run(), 0) << c.name;
    EXPECT_FALSE(fs::exists(run.save() + "/system.dat")) << c.name << "\n" << run.output();
    EXPECT_FALSE(fs::exists(run.save() + "/access.dat")) << c.name;
    EXPECT_TRUE(Has(run.output(), "システムファイルの作成に失敗。")) << c.name << "\n" << run.output();
  }
}

// A run killed in the middle of a slot swap and of two writes: the next start finishes the swap
// its journal records and removes the unfinished temporary files, and nothing else.
TEST(Advrun, StartUpMendsWhatAKilledRunLeft) {
  GameRun run;
  fs::create_directories(run.save());
  const std::string save = run.save() + "/";
  // The journal is twelve bytes: the mark, then slots 2 and 7. The run was killed after slot 7 had
  // been moved to save_tmp.dat and before slot 2 moved. Finishing means moving save002.dat to slot
  // 7 and then the temporary file to slot 2, so the contents end up exchanged.
  WriteFile(save + "save_swap.dat", std::string("swap\x02\0\0\0\x07\0\0\0", 12));
  WriteFile(save + "save_tmp.dat", std::string("seven"));  // b's file, moved aside
  WriteFile(save + "save002.dat", std::string("two"));
  WriteFile(save + "save003.dat.a1B2c3.tmp", std::string("half a save"));
  // Neither of these names ends in ".tmp", although the second looks like a temporary name with
  // its random tail. Both belong to the player and must survive the clean-up.
  WriteFile(save + "notes.backup", std::string("the player's"));
  WriteFile(save + "notes.txt.abcdef", std::string("the player's too"));
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(ReadFile(save + "save002.dat"), "seven");
  EXPECT_EQ(ReadFile(save + "save007.dat"), "two");
  for (const char* gone : {"save_swap.dat", "save_tmp.dat", "save003.dat.a1B2c3.tmp"})
    EXPECT_FALSE(fs::exists(save + gone)) << gone;
  EXPECT_EQ(ReadFile(save + "notes.backup"), "the player's");
  EXPECT_EQ(ReadFile(save + "notes.txt.abcdef"), "the player's too");
  for (const fs::directory_entry& e : fs::directory_iterator(run.save()))
    EXPECT_FALSE(e.path().extension() == ".tmp") << e.path();  // the run's own writes finished too
}

TEST(Advrun, SecondInstance) {
  for (const char* comments : {"Test", "Test -BOOT2SKIP"}) {
    GameRun run(GameSpec{.product = std::string("Lock ") + comments, .comments = comments});
    // The first instance gets a huge run length so that it is still alive when the second one
    // starts, and its own output file so that run.output() holds only what the second one printed.
    const pid_t first = run.Start({}, 100000000, run.home() + "/first.txt");
    ASSERT_GT(first, 0);
    // The first instance writes config.dat on its way up, so the second is started only once that
    // file is there.
    ASSERT_TRUE(startup_test::AppearsSoon(run.save() + "/config.dat"));
    const int second = run.Run();
    // The first instance is ended and waited for before the results are judged, so a failed
    // expectation does not leave it running into the next pass.
    kill(first, SIGTERM);
    startup_test::WaitFor(first);
    if (std::string(comments).find("-BOOT2SKIP") == std::string::npos) {
      EXPECT_EQ(second, 1) << run.output();
      EXPECT_FALSE(Has(run.output(), "box "));  // ends without a box
    } else {
      EXPECT_EQ(second, 0) << run.output();
    }
  }
}

// Values from System.ini lose the spaces around them. Of "NewCo / Label" only the part before the
// slash names the configuration folder, so the save folder comes from config/NewCo/game.ini and
// the usual one is never created.
TEST(Advrun, SystemIniOverridesTheNames) {
  GameRun run;
  WriteFile(run.game() + "/System.ini",
            std::string("[initialize]\r\nPRODUCT_NAME=  Renamed Game \r\nCOMPANY_NAME= NewCo / Label\r\n"));
  // The installer's INI of the new company names the save folder.
  const std::string elsewhere = run.home() + "/elsewhere";
  fs::create_directories(run.home() + "/config/NewCo");
  WriteFile(run.home() + "/config/NewCo/game.ini", "[INSTALL]\r\nSaveFold=" + elsewhere + "\r\n");
  EXPECT_EQ(run.Run(), 0);
  EXPECT_TRUE(Has(run.output(), "first-start window \"Renamed Game\"")) << run.output();
  EXPECT_TRUE(fs::exists(elsewhere + "/config.dat"));
  EXPECT_FALSE(fs::exists(run.save()));
}

// The INI lies under the default company name and would redirect the saves, as in the test above.
// "-DL" in the comments makes the run pass it over, so the other folder is not even created.
TEST(Advrun, DownloadEditionIgnoresTheInstallerIni) {
  GameRun run(GameSpec{.comments = "Game -DL"});
  const std::string elsewhere = run.home() + "/elsewhere";
  fs::create_directories(run.home() + "/config/Test Maker");
  WriteFile(run.home() + "/config/Test Maker/game.ini", "[INSTALL]\r\nSaveFold=" + elsewhere + "\r\n");
  EXPECT_EQ(run.Run(), 0);
  EXPECT_TRUE(fs::exists(run.save() + "/config.dat"));
  EXPECT_FALSE(fs::exists(elsewhere));
}

// A SaveFold key that is present but empty does not fall back to the usual folder: the start-up
// ends with the same message as for a folder that cannot be created.
TEST(Advrun, EmptySaveFoldInTheInstallerIniStops) {
  GameRun run;
  fs::create_directories(run.home() + "/config/Test Maker");
  WriteFile(run.home() + "/config/Test Maker/game.ini", std::string("[INSTALL]\r\nSaveFold=\r\n"));
  EXPECT_EQ(run.Run(), 1);
  EXPECT_TRUE(Has(run.output(), "セーブフォルダの作成に失敗しました。"));
}

TEST(Advrun, IdentityFromAWindowsExecutable) {
  startup_test::VersionBlockSpec spec;
  spec.strings = {{u"CompanyName", u"PE Maker"},
                  {u"ProductName", u"PE Game"},
                  {u"OriginalFilename", u"pegame.exe"},
                  {u"Comments", u""}};
  const std::vector<uint8_t> pe = startup_test::BuildPe(startup_test::BuildVersionBlock(spec));

  // Without version.ini the names can only come from the executable's version block. The file is
  // found as Game.EXE here and as game.exe below, so the case of its name does not matter.
  GameRun from_pe(GameSpec{.version_ini = false});
  WriteFile(from_pe.game() + "/Game.EXE", pe);
  EXPECT_EQ(from_pe.Run(), 0) << from_pe.output();
  EXPECT_TRUE(Has(from_pe.output(), "first-start window \"PE Game\"")) << from_pe.output();

  // A corrupt executable: version.ini is read instead, and without it the start-up stops.
  std::vector<uint8_t> corrupt = pe;
  // Cut to 288 bytes, the file keeps its beginning but loses the version block.
  corrupt.resize(0x120);
  GameRun fallback;
  WriteFile(fallback.game() + "/game.exe", corrupt);
  EXPECT_EQ(fallback.Run(), 0);
  EXPECT_TRUE(Has(fallback.output(), "first-start window \"StartupTest\"")) << fallback.output();
  GameRun stops(GameSpec{.version_ini = false});
  WriteFile(stops.game() + "/game.exe", corrupt);
  EXPECT_EQ(stops.Run(), 1);
  EXPECT_TRUE(Has(stops.output(), "[0x0001]")) << stops.output();
}

TEST(Advrun, DemoGameStartsAndEnds) {
  const std::string game = std::string(ADV_BINARY_DIR) + "/games/demo/game";
  if (!fs::exists(game + "/Script.src") || !fs::exists(game + "/version.ini"))
    GTEST_SKIP() << "demo_game not built";
  // A copy, so that the run's save folder stays with this test.
  GameRun run(GameSpec{.version_ini = false, .script = false});
  fs::copy(game, run.game(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // The copied folder may hold saves from an earlier play; removing them makes this a first start,
  // so config.dat and system.dat below must come from this run.
  fs::remove_all(run.save());
  EXPECT_EQ(run.Run({"--input", game + "/autoplay.txt"}, 1000), 0) << run.output();
  EXPECT_TRUE(fs::exists(run.save() + "/config.dat"));
  EXPECT_TRUE(fs::exists(run.save() + "/system.dat"));
}

}  // namespace
