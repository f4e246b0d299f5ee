// The save-folder rules against a fake set of folders.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "os/folders.h"
#include "save/save_folder_rules.h"
#include "support/temp_folder.h"

namespace {

// Answers the questions of the save-folder rules from maps and sets, so each case can describe a
// computer without touching the disk. The parameterized test turns a RuleCase into such a fake,
// builds a CSaveFolder on it and compares path, kind and notice. What a case does not enter counts
// as absent, on a fixed drive, outside the system folder and writable. The last two tests leave
// the fake: one tries the real probe on a temporary folder, the other checks the rules for a
// usable path.
class FakeFolders : public CSaveFolderEnv {
 public:
  std::map<int, std::string> special;
  std::map<std::string, std::string> ini;  // INI path -> SaveFold
  std::set<std::string> read_only, system, folders, unwritable;

  bool SpecialFolder(int csidl, std::string* path) const override {
    auto it = special.find(csidl);
    // A folder that is not entered is reported as unknown and PATH stays as it was; the cases
    // without documents depend on this.
    if (it == special.end()) return false;
    *path = it->second;
    return true;
  }
  bool IsFile(const std::string& path) const override { return ini.count(path) > 0; }
  // at() throws for a path that is not in the map, so the rules have to ask IsFile first.
  std::string IniSaveFolder(const std::string& path) const override { return ini.at(path); }
  int DriveType(const std::string& folder) const override {
    return read_only.count(folder) ? adv::os::DRIVE_CDROM : adv::os::DRIVE_FIXED;
  }
  bool UnderSystemFolder(const std::string& folder) const override { return system.count(folder) > 0; }
  bool IsFolder(const std::string& path) const override { return folders.count(path) > 0; }
  // Looks only at the set, so a folder can be unwritable here without existing.
  bool CanCreateFileIn(const std::string& folder) const override { return unwritable.count(folder) == 0; }
};

struct RuleCase {
  const char* name;
  std::string game;
  // A download ignores the installer's INI, even when there is one.
  bool download;
  bool installer;             // an INI under the application data
  std::string save_fold;      // its SaveFold
  bool disc, under_system, documents;
  std::string company1, company2, product;
  // Empty when the folder is refused; the kind still tells which rule chose it.
  std::string path;           // expected
  // 0 the game's own folder, 1 the documents folder, 2 the folder named by the installer's INI.
  int kind;
  std::string notice;         // for a folder that does not exist yet
  std::string unwritable = "";  // a folder this user cannot create files in
  bool save_exists = false;     // the game's "save" folder is there already
};

// Long enough to break the limit: "/home/u/.local/share/" has 21 characters and "/Prod/save" 10,
// so the path would have 281.
const std::string kLong(250, 'x');

// The rows show the order of the rules. An INI decides first, and a bad folder in it is refused
// without trying another. Then a disc, a system folder or a folder that cannot be written moves
// the saves to the documents, if there are any; otherwise they stay beside the game. An empty
// company2 adds no level to the path, and parts that could leave the folder are changed: ".."
// becomes "__" and "a/b" becomes "a_b".
const RuleCase kCases[] = {
    {"BesideTheGame", "/games/g", false, false, "", false, false, true, "Co", "", "Prod", "/games/g/save", 0, ""},
    {"InstallerFolder", "/games/g", false, true, "/srv/saves", false, false, true, "Co", "", "Prod", "/srv/saves", 2, ""},
    {"InstallerIgnoredForDownload", "/games/g", true, true, "/srv/saves", false, false, true, "Co", "", "Prod",
     "/games/g/save", 0, ""},
    {"EmptySaveFoldIsRefused", "/games/g", false, true, "", false, false, true, "Co", "", "Prod", "", 2, ""},
    {"RelativeSaveFoldIsRefused", "/games/g", false, true, "saves", false, false, true, "Co", "", "Prod", "", 2, ""},
    {"DotDotSaveFoldIsRefused", "/games/g", false, true, "/srv/../etc", false, false, true, "Co", "", "Prod", "", 2, ""},
    {"DiscMovesToDocuments", "/media/disc", false, false, "", true, false, true, "Co", "", "Prod",
     "/home/u/.local/share/Co/Prod/save", 1, "ディスクメディアドライブからの起動"},
    {"SystemFolderMovesToDocuments", "/opt/g", false, false, "", false, true, true, "Co", "Sub", "Prod",
     "/home/u/.local/share/Co/Sub/Prod/save", 1, "システムフォルダからの起動"},
    {"NoDocumentsKeepsTheGameFolder", "/opt/g", false, false, "", false, true, false, "Co", "", "Prod", "/opt/g/save", 0,
     ""},
    {"VersionPartsCannotLeaveTheFolder", "/opt/g", false, false, "", false, true, true, "..", "a/b", "C:x",
     "/home/u/.local/share/__/a_b/C_x/save", 1, "システムフォルダからの起動"},
    {"APathOf260OrMoreIsRefused", "/opt/g", false, false, "", false, true, true, kLong, "", "Prod", "", 1,
     "システムフォルダからの起動"},
    {"UnwritableGameFolderMovesToDocuments", "/games/g", false, false, "", false, false, true, "Co", "", "Prod",
     "/home/u/.local/share/Co/Prod/save", 1, "ディスクメディアドライブからの起動", "/games/g"},
    {"WritableSaveFolderOfAnUnwritableGameFolderStays", "/games/g", false, false, "", false, false, true, "Co", "",
     "Prod", "/games/g/save", 0, "", "/games/g", true},
    {"UnwritableSaveFolderMovesToDocuments", "/games/g", false, false, "", false, false, true, "Co", "", "Prod",
     "/home/u/.local/share/Co/Prod/save", 1, "ディスクメディアドライブからの起動", "/games/g/save", true},
    {"AMissingSaveFolderOnlyNeedsTheGameFolder", "/games/g", false, false, "", false, false, true, "Co", "", "Prod",
     "/games/g/save", 0, "", "/games/g/save"},
    {"UnwritableWithoutDocumentsKeepsTheGameFolder", "/games/g", false, false, "", false, false, false, "Co", "",
     "Prod", "/games/g/save", 0, "ディスクメディアドライブからの起動", "/games/g"},
};

class SaveFolderRulesTest : public testing::TestWithParam<RuleCase> {};

TEST_P(SaveFolderRulesTest, Resolves) {
  const RuleCase& c = GetParam();
  FakeFolders fake;
  // Set for every case, so whether an INI is found depends on the installer flag alone.
  fake.special[adv::os::CSIDL_APPDATA] = "/home/u/.config";
  if (c.documents) fake.special[adv::os::CSIDL_PERSONAL] = "/home/u/.local/share";
  // The INI lies under the first company name and is called after original_filename, here
  // game.exe, with the ending ini.
  if (c.installer) fake.ini["/home/u/.config/" + c.company1 + "/game.ini"] = c.save_fold;
  if (c.disc) fake.read_only.insert(c.game);
  if (c.under_system) fake.system.insert(c.game);
  if (!c.unwritable.empty()) fake.unwritable.insert(c.unwritable);
  // With a save folder present, that folder has to be writable and the game folder no longer
  // matters. Without one, the game folder decides, because the save folder has yet to be created
  // in it.
  if (c.save_exists) fake.folders.insert(c.game + "/save");
  AdvSaveFolderParams params;
  params.game_folder = c.game;
  params.company1 = c.company1;
  params.company2 = c.company2;
  params.original_filename = "game.exe";
  params.product_name = c.product;
  params.download = c.download;
  CSaveFolder folder(params, fake);
  EXPECT_EQ(folder.Path(), c.path);
  EXPECT_EQ(folder.Kind(), c.kind);
  EXPECT_EQ(AdvSaveFolderNotice(folder, false), c.notice);
  // A folder that exists already gets no notice, whatever the rule that chose it.
  EXPECT_EQ(AdvSaveFolderNotice(folder, true), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveFolderRulesTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

// The real probe: a folder this user can create files in, and one that does not exist. (The
// tests run as root, whom mode bits do not stop; the rules are tested with the fake above.)
TEST(SaveFolderProbeTest, CanCreateFileIn) {
  const advtest::TempFolder folder;
  EXPECT_TRUE(CSaveFolderEnv::System().CanCreateFileIn(folder.str()));
  // The probe must not create the folder it is asked about; the check for an empty folder below
  // would find it.
  EXPECT_FALSE(CSaveFolderEnv::System().CanCreateFileIn(folder / "none"));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "the probe leaves nothing behind";
}

// A usable path starts at the root, has no "." level and stays below 260 bytes. The form with a
// drive letter fails because it does not start with a slash.
TEST(SaveFolderPathTest, TheCreationRule) {
  EXPECT_TRUE(AdvSaveFolderPathUsable("/"));
  EXPECT_TRUE(AdvSaveFolderPathUsable("/home/u/save"));
  EXPECT_FALSE(AdvSaveFolderPathUsable(""));
  EXPECT_FALSE(AdvSaveFolderPathUsable("save"));
  EXPECT_FALSE(AdvSaveFolderPathUsable("C:\\save"));
  EXPECT_FALSE(AdvSaveFolderPathUsable("/home/./save"));
  // The slash counts too: 1 + 258 = 259 is the longest path accepted, and one more makes 260.
  EXPECT_TRUE(AdvSaveFolderPathUsable("/" + std::string(258, 'a')));
  EXPECT_FALSE(AdvSaveFolderPathUsable("/" + std::string(259, 'a')));
  // A Shift-JIS trail byte 0x5C is no separator.
  EXPECT_EQ(AdvSaveFolderLevel("\x83\x5C"), "\x83\x5C");
  // A level made of a dot alone would give a path that the rule above refuses, so it is replaced
  // as ".." is in the cases.
  EXPECT_EQ(AdvSaveFolderLevel("."), "_");
}

}  // namespace
