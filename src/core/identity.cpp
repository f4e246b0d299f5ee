/*
 * Works out at start-up which game this is and where it saves. The names come from an executable's
 * version block or else from version.ini, System.ini may then replace them, and tokens in the
 * Comments string select the edition. The results are kept in globals that the later steps read,
 * so AdvReadIdentity runs them in order: names and edition must be settled before the save folder
 * is resolved, and the folder is created last.
 */
#include "core/identity.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/archive_mount.h"
#include "core/sjis_text.h"
#include "graphics/layer.h"
#include "os/file.h"
#include "os/folders.h"
#include "os/message_box.h"
#include "os/profile.h"
#include "platform/file.h"
#include "platform/window.h"
#include "save/save_folder.h"
#include "save/save_folder_rules.h"
#include "script/ini_commands.h"
#include "text/markup.h"
#include "util/sjis.h"

uint8_t AdvFixedWindowMode;
uint8_t AdvAllowSecondInstance;
uint8_t AdvMovieSkip;
int32_t AdvExeRunMode;
int32_t AdvScreenSizeIndex;
int32_t AdvStartScreenWidth = 1280;
int32_t AdvStartScreenHeight = 720;
int32_t AdvStartFlag;
char AdvCompanyName1[ADV_NAME_SIZE];
char AdvCompanyName2[ADV_NAME_SIZE];
char AdvProductName[ADV_NAME_SIZE];
char AdvOriginalFilename[ADV_NAME_SIZE];

namespace {

// Each row is window width and height, then render width and height. Row 0 doubles as the default
// edition and the fallback for a bad index; the edition tokens reach only rows 1, 2, 3 and 5.
const AdvScreenSizeRow kScreenSizes[] = {
    {1280, 720, 1280, 720},   {640, 480, 640, 480},     {800, 600, 800, 600},
    {960, 600, 960, 600},     {1280, 720, 1280, 720},   {1920, 1080, 1920, 1080},
    {2560, 1440, 2560, 1440}, {3840, 2160, 3840, 2160}, {7680, 4320, 7680, 4320},
};

// Taking the array by reference keeps sizeof dst the real buffer size; with a pointer parameter it
// would be the size of a pointer.
template <size_t N>
void Copy(char (&dst)[N], const std::string& src) {
  AdvSjisCopyCut(dst, sizeof dst, src.data(), src.size());
}

// Field n of a "/"-separated name (Shift-JIS aware); empty when there is no such field.
std::string Field(const std::string& text, int n) {
  char field[ADV_NAME_SIZE] = {};
  if (AdvSjisField(field, sizeof field, text.c_str(), n, '/') == 0) return "";
  return field;
}

// Removes tabs inside the text as well as at its ends, unlike AdvTrimCopy, which touches only the
// ends.
std::string WithoutTabs(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\t'), text.end());
  return text;
}

void StartupError(const char* code_text) {
  static const AdvSjisText kTitle(u8"起動エラー");
  adv::os::message_box(code_text, kTitle.c_str(),
                       adv::os::MB_TOPMOST | adv::os::MB_ICONQUESTION);
}

void VersionError(AdvVersionError error) {
  static const AdvSjisText k1(u8"ファイル情報が見つかりませんでした。[0x0001]");
  static const AdvSjisText k2(u8"ファイル情報が見つかりませんでした。[0x0002]");
  static const AdvSjisText k3(u8"ファイル情報が見つかりませんでした。[0x0003]");
  switch (error) {
    case AdvVersionError::kBadBlock: return StartupError(k2.c_str());
    case AdvVersionError::kNoTranslation: return StartupError(k3.c_str());
    // Takes in kNoBlock, which AdvReadVersionStrings also returns when no executable gave an error
    // of its own.
    default: return StartupError(k1.c_str());
  }
}

bool ReadFromExecutables(const std::string& folder, AdvIdentitySource* out,
                         AdvVersionError* first_error) {
  std::vector<adv::os::FoundEntry> entries;
  if (!adv::os::find_files((folder + "/*.exe").c_str(), &entries)) return false;
  // Sorting makes the choice independent of the order in which the folder lists its files: with
  // "a.exe" and "b.exe" both usable, "a.exe" is taken.
  std::sort(entries.begin(), entries.end(),
            [](const adv::os::FoundEntry& a, const adv::os::FoundEntry& b) { return a.name < b.name; });
  for (const adv::os::FoundEntry& e : entries) {
    if (e.directory) continue;
    std::string bytes;
    // A file that cannot be read is passed over and leaves no error behind.
    if (!adv::os::read_whole_file((folder + "/" + e.name).c_str(), &bytes)) continue;
    const AdvVersionError error = AdvVersionReadPe(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                   bytes.size(), &out->strings);
    if (error == AdvVersionError::kNone) {
      out->executable = e.name;
      return true;
    }
    // Only the first error is kept; later executables are still tried, and a good one makes the
    // error irrelevant.
    if (*first_error == AdvVersionError::kNone) *first_error = error;
  }
  return false;
}

bool ReadFromVersionIni(const std::string& folder, AdvIdentitySource* out) {
  const std::string ini = folder + "/version.ini";
  if (!adv::os::path_exists(ini.c_str()) || adv::os::is_directory(ini.c_str())) return false;
  // Drops whatever a failed executable may have left, so the two sources do not mix.
  out->strings.strings.clear();
  for (const char* key : {"CompanyName", "ProductName", "OriginalFilename", "Comments"}) {
    char value[ADV_NAME_SIZE] = {};
    adv::os::get_private_profile_string("StringFileInfo", key, "", value, sizeof value, ini.c_str());
    if (value[0]) out->strings.strings[key] = value;
  }
  out->executable.clear();
  return true;
}

// The names of the version block; false (after the box) when one is missing.
bool TakeNames(const AdvVersionStrings& strings) {
  static const AdvSjisText kCompany(u8"ファイル情報に会社名が見つかりませんでした。[0x0004]");
  static const AdvSjisText kProduct(u8"ファイル情報に製品名が見つかりませんでした。[0x0006]");
  static const AdvSjisText kFile(u8"ファイル情報に実行ファイル名が見つかりませんでした。[0x0007]");
  const std::string company = strings.get("CompanyName");
  // StartupError returns nothing, so the comma shows the box and then yields false. Names copied
  // before a missing one stay in their globals.
  if (company.empty()) return StartupError(kCompany.c_str()), false;
  // "A/B" gives "A" and "B"; without a slash the second name becomes empty.
  Copy(AdvCompanyName1, WithoutTabs(Field(company, 0)));
  Copy(AdvCompanyName2, WithoutTabs(Field(company, 1)));
  const std::string product = strings.get("ProductName");
  if (product.empty()) return StartupError(kProduct.c_str()), false;
  Copy(AdvProductName, product);
  const std::string file = strings.get("OriginalFilename");
  if (file.empty()) return StartupError(kFile.c_str()), false;
  Copy(AdvOriginalFilename, file);
  return true;
}

// The first four settings are overwritten on each call. The two switches below are only raised
// here, so a value set earlier survives an edition without the token.
void ApplyEdition(const AdvEdition& e) {
  AdvScreenSizeIndex = e.screen_row;
  AdvTextLayoutGet().rubyFlag = e.ruby_spacing;
  AdvPosSlot21Mode = e.pos_slot_21;
  AdvExeRunMode = e.exe_run_mode;
  if (e.allow_second_instance) AdvAllowSecondInstance = 1;
  if (e.fixed_window) {
    AdvFixedWindowMode = 1;
    KuvDisableChangeWindowMode(1);
    KuvSetDesktopRect(1, 1280, 720);
  }
}

// Clears the names, the start flag and the save path; the edition globals are not touched.
void ZeroStartupBlock() {
  AdvStartFlag = 0;
  std::memset(AdvCompanyName1, 0, sizeof AdvCompanyName1);
  std::memset(AdvCompanyName2, 0, sizeof AdvCompanyName2);
  std::memset(AdvProductName, 0, sizeof AdvProductName);
  std::memset(AdvOriginalFilename, 0, sizeof AdvOriginalFilename);
  std::memset(AdvSaveFolderPath, 0, sizeof AdvSaveFolderPath);
}

}  // namespace

AdvScreenSizeRow AdvScreenSizeRowOf(int index) {
  // The limit 8 is the last row of kScreenSizes and has to change with the table.
  if (index < 0 || index > 8) return kScreenSizes[0];
  return kScreenSizes[index];
}

AdvEdition AdvEditionFromComments(const std::string& c) {
  AdvEdition e;
  auto has = [&c](const char* token) { return c.find(token) != std::string::npos; };
  const struct {
    const char* token;
    int row;
  } sizes[] = {{" SVGA", 2}, {" VGA", 1}, {" W600P", 3}, {" FHD", 5}};
  // The first size in table order wins, not the first in the text: "X FHD VGA" gives row 1. The
  // leading space keeps " VGA" from matching inside " SVGA", and it also means a token at the very
  // start of the string is not found.
  for (const auto& s : sizes)
    if (has(s.token)) {
      e.screen_row = s.row;
      break;
    }
  if (has(" -RUBY")) e.ruby_spacing = 0;
  if (has(" -GRPOS")) e.pos_slot_21 = 0;
  if (has(" -DL")) {
    e.download = true;
    e.exe_run_mode = 1;
  }
  if (has("-BOOT2SKIP")) e.allow_second_instance = true;
  // Tested after " -DL", so with both tokens exe_run_mode ends as 3 while download stays true.
  if (has("-DISWND")) {
    e.fixed_window = true;
    e.exe_run_mode = 3;
  }
  return e;
}

std::string AdvTrimCopy(const std::string& text) {
  static const char kBlanks[] = " \n\r\t\f\v";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(kBlanks);
  // For "  ab c\n" first is 2 and last is 5, so four characters, "ab c", are kept. The early
  // return above guarantees that last is a valid index.
  return text.substr(first, last - first + 1);
}

// An executable's error is returned only when version.ini is absent as well, so a damaged block
// does not stop a game that has the ini file.
AdvVersionError AdvReadVersionStrings(const std::string& game_folder, AdvIdentitySource* out) {
  AdvVersionError first_error = AdvVersionError::kNone;
  if (ReadFromExecutables(game_folder, out, &first_error)) return AdvVersionError::kNone;
  if (ReadFromVersionIni(game_folder, out)) return AdvVersionError::kNone;
  return first_error == AdvVersionError::kNone ? AdvVersionError::kNoBlock : first_error;
}

void AdvReadProductIni(const std::string& executable) {
  char path[ADV_PATH_SIZE] = {};
  if (AdvProfilePath(path, "System.ini")) {
    char value[ADV_NAME_SIZE] = {};
    AdvIniGetString("initialize", "PRODUCT_NAME", "", value, sizeof value, path);
    // Trimmed before the test, so a value of blanks alone leaves the earlier product name in
    // place.
    const std::string product = AdvTrimCopy(value);
    if (!product.empty()) Copy(AdvProductName, product);
    // Empties the shared buffer, so the product name cannot be taken for a company name if the
    // next call writes nothing.
    value[0] = 0;
    AdvIniGetString("initialize", "COMPANY_NAME", "", value, sizeof value, path);
    if (value[0]) {
      // Both names are replaced together: a COMPANY_NAME without a slash empties the second name,
      // even when the version block gave one.
      Copy(AdvCompanyName1, AdvTrimCopy(Field(value, 0)));
      Copy(AdvCompanyName2, AdvTrimCopy(Field(value, 1)));
    }
  }
  // The game's executable, when its version block was read, names the game; with version.ini
  // the name given there stays.
  if (!executable.empty() && executable.size() < ADV_NAME_SIZE) Copy(AdvOriginalFilename, executable);
}

void AdvResolveSaveFolder(const std::string& game_folder, bool download) {
  AdvSaveFolderParams params;
  params.game_folder = game_folder;
  params.company1 = AdvCompanyName1;
  params.company2 = AdvCompanyName2;
  params.original_filename = AdvOriginalFilename;
  params.product_name = AdvProductName;
  params.download = download;
  const CSaveFolder folder(params);
  Copy(AdvSaveFolderPath, folder.Path());
  // Whether the folder exists has to be asked before AdvReadIdentity creates it; afterwards the
  // answer would no longer tell a new folder from an old one.
  const std::string title =
      AdvSaveFolderNotice(folder, adv::os::is_directory(AdvSaveFolderPath));
  if (title.empty()) return;
  static const AdvSjisText kNotice(u8"セーブフォルダを %s に作成します。");
  const std::string notice = kNotice.str();
  const size_t mark = notice.find("%s");
  // The path is spliced in by hand, so a percent sign in it is not read as a format. The search
  // for "%s" cannot hit half a character, because Shift-JIS trail bytes start at 0x40 and "%" is
  // 0x25.
  const std::string text = notice.substr(0, mark) + AdvSaveFolderPath + notice.substr(mark + 2);
  adv::os::message_box(text.c_str(), AdvUtf8ToSjis(title).c_str(), adv::os::MB_ICONINFORMATION);
}

int AdvReadIdentity() {
  ZeroStartupBlock();
  const std::string folder = adv::os::module_folder();
  // Gives the path a value in case a step below stops early; AdvResolveSaveFolder replaces it.
  Copy(AdvSaveFolderPath, folder + "/save");
  AdvIdentitySource source;
  const AdvVersionError error = AdvReadVersionStrings(folder, &source);
  if (error != AdvVersionError::kNone) return VersionError(error), 0;
  if (!TakeNames(source.strings)) return 0;
  KuvSystemPathInit();
  // The result is not checked: after a failed mount and its box, start-up goes on with the names
  // read so far.
  AdvArchiveMount(0);
  AdvReadProductIni(source.executable);
  KuvSystemPathUninit();
  const AdvEdition edition = AdvEditionFromComments(source.strings.get("Comments"));
  ApplyEdition(edition);
  AdvResolveSaveFolder(folder, edition.download);
  return AdvSaveFolderCreate(AdvSaveFolderPath);
}
