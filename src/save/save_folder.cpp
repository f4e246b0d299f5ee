/*
 * Looks after the save folder: creates it, tells save data from other files by name, clears it and
 * tidies up what an interrupted run left. The name test is what keeps AdvSaveFolderClear from
 * deleting foreign files, so it has to follow the names the save code gives its files.
 */
#include "save/save_folder.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "core/sjis_text.h"
#include "os/file.h"
#include "os/message_box.h"
#include "platform/log.h"
#include "save/slot_swap.h"
#include "util/path.h"

// Has to be filled before any save path is built; the path builders add the slash themselves.
char AdvSaveFolderPath[ADV_PATH_SIZE];

namespace {

// Tests the characters from FROM up to but not including TO. An empty range fails, so
// save_tmp-.dat does not count as save data.
bool AllDigits(const std::string& s, size_t from, size_t to, bool hex) {
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i) {
    // std::isdigit is undefined for negative values, which a plain char of a Japanese file name
    // can have.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (!(std::isdigit(c) || (hex && c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool EndsWith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  // The size test comes first, as the subtraction would wrap around for a name shorter than the
  // tail.
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

int AdvSaveFolderCreate(const char* path) {
  if (adv::os::is_directory(path)) return 1;
  if (std::strlen(path) <= ADV_PATH_SIZE && AdvCreateDirectoryChain(path)) return 1;
  static const AdvSjisText kText(
      u8"セーブフォルダの作成に失敗しました。\nフォルダの指定先を確認してください。\n");
  static const AdvSjisText kTitle(u8"起動エラー");
  const std::string text = kText.str() + path;
  adv::os::message_box(text.c_str(), kTitle.c_str(), adv::os::MB_TOPMOST | adv::os::MB_ICONWARNING);
  return 0;
}

bool AdvSaveFolderIsSavedData(const std::string& name) {
  // Names the patterns below would miss, such as save-01.dat with its minus sign. A new kind of
  // save file must be added here or to the patterns, or clearing leaves it behind.
  static const char* const kFixed[] = {"system.dat",   "config.dat",    "access.dat",  "continue.dat",
                                       "save_tmp.dat", "save_swap.dat", "save-01.dat", "continue.jpg"};
  for (const char* fixed : kFixed)
    if (name == fixed) return true;
  const bool dat = EndsWith(name, ".dat"), jpg = EndsWith(name, ".jpg");
  if (!dat && !jpg) return false;
  // Both endings have four characters. save007.dat has a stem of 7 and save1000.dat one of 8,
  // while save12.dat has 6 and is refused.
  const size_t stem = name.size() - 4;
  // save_tmp-N.dat: a temporary file of a swap that no journal claimed, kept aside.
  if (dat && name.rfind("save_tmp-", 0) == 0) return AllDigits(name, 9, stem, false);
  // save%03d: slots 0..999 and 1000.
  if (name.rfind("save", 0) == 0 && stem >= 7 && stem <= 8) return AllDigits(name, 4, stem, false);
  // hist%08x: eight lower-case hexadecimal digits.
  if (name.rfind("hist", 0) == 0 && stem == 12) return AllDigits(name, 4, stem, true);
  return false;
}

int AdvSaveFolderClear() {
  const std::string folder = AdvSaveFolderPath;
  std::vector<adv::os::FoundEntry> entries;
  if (!adv::os::find_files((folder + "/*.*").c_str(), &entries))
    return adv::os::is_directory(folder.c_str()) ? 1 : 0;  // an empty folder lists nothing
  for (const adv::os::FoundEntry& e : entries) {
    // Subfolders and files of other names stay.
    if (e.directory || !AdvSaveFolderIsSavedData(e.name)) continue;
    // The outcome of a deletion is not looked at, so the function returns 1 even when a file
    // stayed.
    adv::os::delete_file((folder + "/" + e.name).c_str());
  }
  return 1;
}

void AdvSaveFolderRecover() {
  // Swaps are settled first, so that the removal of leftovers starts from a folder with no swap
  // half done.
  AdvSlotSwapRecover();
  const int removed = adv::os::remove_stale_temporaries(AdvSaveFolderPath);
  if (removed > 0) KuvDebugPrintf(KUV_LOG_ERROR, 0, "removed %d unfinished temporary files from the save folder", removed);
}
