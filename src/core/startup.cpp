/*
 * Takes the game from launch to exit. AdvStartupRun checks the folder and identity, sets the save
 * folder, takes the instance lock, then builds one KuvInitParams in layers, where a later layer
 * may override an earlier one: platform defaults, screen row, fixed words, config.dat, command
 * line. After KuvInit it mounts the archives, lets the freshness check end the run, and stays in
 * KuvRun until the game closes. The start screen size is shared through globals that must be set
 * before config.dat is read.
 */
#include "core/startup.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "core/archive_mount.h"
#include "core/config_file.h"
#include "core/identity.h"
#include "core/main_task.h"
#include "core/sjis_text.h"
#include "os/file.h"
#include "os/folders.h"
#include "os/instance.h"
#include "os/message_box.h"
#include "os/profile.h"
#include "platform/debug.h"
#include "platform/file.h"
#include "platform/task.h"
#include "platform/window.h"
#include "save/save_folder.h"
#include "script/script_load.h"

namespace {

void FolderError(const std::string& text) {
  static const AdvSjisText kTitle(u8"エラー フォルダー名");
  adv::os::message_box(text.c_str(), kTitle.c_str(), adv::os::MB_TOPMOST | adv::os::MB_ICONERROR);
}

std::string SaveFile(const char* name) { return std::string(AdvSaveFolderPath) + "\\" + name; }

bool FileIsThere(const std::string& path) {
  return adv::os::path_exists(path.c_str()) && !adv::os::is_directory(path.c_str());
}

// The platform parameters of the chosen screen row and the fixed words.
void FillParameters(KuvInitParams* params) {
  KuvDefaultCreate(params);
  params->start = AdvMainTaskCreate;
  const AdvScreenSizeRow row = AdvScreenSizeRowOf(AdvScreenSizeIndex);
  params->window_width = row.width;
  params->window_height = row.height;
  params->render_width = row.render_width;
  params->render_height = row.render_height;
}

// Full screen when the desktop is no larger than the game, with "-DISWND", or as the player
// chooses in the first-start window (not asked again once system.dat exists).
int FullScreenChoice(const AdvStartupHooks& hooks, int32_t width, int32_t height) {
  KuvWindowRect desktop{};
  KuvGetDesktopRect(&desktop);
  // One side is enough: a 1280x720 game on a 1280x1024 desktop goes full screen, since 1280 <=
  // 1280.
  if (desktop.right - desktop.left <= width || desktop.bottom - desktop.top <= height) return 1;
  if (AdvFixedWindowMode) return 1;
  if (FileIsThere(SaveFile("system.dat"))) return 0;
  return hooks.first_run_choice ? hooks.first_run_choice(AdvProductName) : 0;
}

void SetFixedWords(KuvInitParams* params) {
  const AdvScreenSizeRow row = AdvScreenSizeRowOf(AdvScreenSizeIndex);
  // ReadConfig hands these two to AdvConfigToParams, so this function has to run before it.
  AdvStartScreenWidth = row.width;
  AdvStartScreenHeight = row.height;
  params->frame_rate = 60;
  params->word_64 = 0x5FF;
  params->word_68 = 0x5FF;
  params->class_name = AdvProductName;
  params->title = AdvProductName;
  params->icon_id = 101;
  params->word_8 = 0;
}

void ReadConfig(KuvInitParams* params) {
  const std::string path = SaveFile("config.dat");
  AdvConfigRecord record{};
  if (AdvConfigRead(path, &record)) {
    AdvConfigToParams(record, AdvStartScreenWidth, AdvStartScreenHeight, params);
    return;
  }
  // This runs before the command line is applied, so its switches cannot reach the default file
  // written here.
  AdvConfigWriteDefault(path, params);
}

void ApplyCommandLine(const std::string& command_line, KuvInitParams* params) {
  AdvSwitches switches;
  // Starts from the values config.dat left, so a switch that is not given changes nothing when the
  // words are copied back.
  switches.flags = params->flags;
  switches.word_96 = params->word_96;
  AdvApplySwitches(command_line.c_str(), &switches);
  if (switches.movie_skip) AdvMovieSkip = 1;
  params->flags = switches.flags;
  params->word_96 = switches.word_96;
}

// A 32-bit stamp at OFFSET of a file found through the platform's file service.
bool ReadStamp(const char* name, int32_t offset, uint32_t* stamp) {
  uint32_t info[3] = {};
  const int fd = KuvFileCreate(name, info);
  if (fd < 0) return false;
  uint8_t bytes[4] = {};
  // info[2] is the file's length, so offset 2 needs at least 6 bytes. A file that opens but is too
  // short still gives true, with a stamp of 0; false means only that it could not be opened.
  const bool ok = KuvFileSetFilePointer(fd, info, offset) == offset &&
                  info[2] >= static_cast<uint32_t>(offset) + 4 &&
                  adv::os::read_file(fd, bytes, 4) == 4;
  close(fd);
  *stamp = ok ? bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24)
              : 0;
  return true;
}

struct DebugView {
  const char* key;
  int id;
  const char8_t* title;
  int type;
};

}  // namespace

// The length test takes the whole executable path, the character test just the folder. A path of
// 259 bytes passes, one of 260 does not.
int AdvCheckGameFolder(const std::string& executable_path, const std::string& folder) {
  if (executable_path.size() >= 260) {
    static const AdvSjisText kLong(
        u8"フォルダー名が長すぎます。フォルダー名を短くするか、フォルダー階層の浅い場所へ移動し、"
        u8"起動してください。");
    FolderError(kLong.str());
    return 1;
  }
  // Walks whole characters: the bytes 0x83 0x83 '?' are one two-byte character and a '?'. Without
  // skipping the trail byte, the second 0x83 would be taken for a lead byte and hide the '?'.
  for (size_t i = 0; i < folder.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(folder[i]);
    if ((c >= 0x80 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF)) {
      ++i;  // the trail byte of a two-byte character
      continue;
    }
    // A '?' is what conversion to CP932 leaves for a character that has no code there.
    if (c != '?') continue;
    static const AdvSjisText kCode(
        u8"フォルダー名に SHIFT-JIS 以外の文字コードが入っています。\nSHIFT-JISの文字コード以外を削除"
        u8"(下記の ? の辺り)、\nまたは、インストール先を変更して起動してください。\n\n");
    FolderError(kCode.str() + folder);
    return 1;
  }
  return 0;
}

// The words match as prefixes and need no separator: "/VSX" acts as "/VS", and "/DIB/NA" applies
// both. /DIB and /DX work on the same flag bit 0x08, so the later one wins.
void AdvApplySwitches(const char* command_line, AdvSwitches* s) {
  static const char* const kWords[] = {"MOVIESKIP", "DIB", "VS", "NA", "DX"};
  const char* at = std::strchr(command_line, '/');
  while (at) {
    const char* next = at + 1;
    for (int word = 0; word < 5; ++word) {
      const size_t n = std::strlen(kWords[word]);
      if (std::strncmp(at + 1, kWords[word], n) != 0) continue;
      switch (word) {
        case 0: s->movie_skip = true; break;
        case 1: s->flags &= ~0x08; break;
        case 2: s->word_96 = 0; break;
        case 3: s->flags &= ~0x01; break;
        case 4: s->flags |= 0x08; break;
      }
      next = at + 1 + n;
      break;
    }
    at = std::strchr(next, '/');
  }
}

int AdvScriptFreshnessCheck() {
  uint32_t saved = 0, current = 0;
  // Offset 2 is where the build stamp lies in system.dat, behind the 2-byte format word.
  if (!ReadStamp(SaveFile("system.dat").c_str(), 2, &saved)) return 1;  // no saved data
  // A Script.src that cannot be opened, or that the load would refuse, is no reason to delete
  // anything: its load reports it and ends the run.
  if (!AdvScriptStampRead(&current)) return 1;
  if (saved == current) return 1;
  // In fixed window mode no question is asked and the deletion starts at once. Otherwise any
  // answer but Yes ends the run with the data left as it was.
  if (!AdvFixedWindowMode) {
    static const AdvSjisText kAsk(
        u8"スクリプトファイルが更新されています。\nシステムデータ/セーブデータを削除しますか？");
    static const AdvSjisText kTitle(u8"検証結果");
    const int answer = adv::os::message_box(
        kAsk.c_str(), kTitle.c_str(),
        adv::os::MB_TOPMOST | adv::os::MB_ICONQUESTION | adv::os::MB_YESNO);
    if (answer != adv::os::IDYES) return 0;
  }
  if (AdvSaveFolderClear()) return 1;
  static const AdvSjisText kFailed(u8"データの削除に失敗しました。\n手動で削除してください。");
  static const AdvSjisText kTitle(u8"予期せぬエラー");
  adv::os::message_box(kFailed.c_str(), kTitle.c_str(),
                       adv::os::MB_TOPMOST | adv::os::MB_ICONQUESTION);
  return 0;
}

void AdvCreateDebugWindows() {
  static const DebugView kViews[] = {
      {"History", 10, u8"履歴", 1},           {"UserMemory", 11, u8"ユーザーメモリ", 3},
      {"SystemMemory", 12, u8"システムメモリ", 3}, {"TempMemory", 13, u8"テンポラリメモリ", 3},
      {"SE", 14, u8"ＳＥチャンネル", 3},        {"BGM", 15, u8"ＢＧＭチャンネル", 3},
      {"Output", 16, u8"output", 1},          {"BGV", 19, u8"ＢＧＶチャンネル", 3},
  };
  const std::string path = std::string(KuvGetFilePath()) + "\\setting.ini";
  for (const DebugView& view : kViews) {
    // A missing key gives the default of 1, so the window is created; a 0 in setting.ini turns it
    // off.
    if (!adv::os::get_private_profile_int("DebugWindow", view.key, 1, path.c_str())) continue;
    KuvDebugWindowCreate(view.id, AdvSjisText(view.title).c_str(), view.type);
  }
  if (FileIsThere(path)) return;
  for (const DebugView& view : kViews) KuvDebugWindowToggleControl(view.id);
}

int AdvStartupRun(const AdvStartupHooks& hooks) {
  const std::string folder = adv::os::module_folder();
  if (AdvCheckGameFolder(adv::os::module_file_name(), folder)) return 1;
  if (!AdvReadIdentity()) return 1;
  KuvFileSetSaveFolder(AdvSaveFolderPath);
  adv::os::set_save_folder(AdvSaveFolderPath);

  // Taken also when a second instance is allowed: the run that holds it is the only one that
  // mends what a crashed run left in the save folder.
  int lock = adv::os::instance_lock_acquire(AdvProductName);
  if (lock == adv::os::kInstanceHeldElsewhere && !AdvAllowSecondInstance) return 1;
  if (lock >= 0) AdvSaveFolderRecover();

  KuvInitParams params{};
  FillParameters(&params);
  params.full_screen = FullScreenChoice(hooks, params.window_width, params.window_height);
  SetFixedWords(&params);
  ReadConfig(&params);
  ApplyCommandLine(hooks.command_line, &params);

  // Set before KuvInit is given the start function, since the first step of the task copies
  // AdvStartupWord.
  AdvStartFlag = 1;
  AdvStartupWord = 1;
  if (!KuvInit(&params)) {
    adv::os::instance_lock_release(lock);
    return 0;
  }
  if (hooks.after_init) hooks.after_init();
  AdvArchiveMount(0);
  // From here on, leaving means shutting the platform down and then giving up the lock, as the
  // normal end does.
  if (!AdvScriptFreshnessCheck()) {
    KuvUninit();
    adv::os::instance_lock_release(lock);
    return 0;
  }
  if (KuvDebugIs()) AdvCreateDebugWindows();
  KuvRun();
  AdvConfigSaveAtExit(AdvSaveFolderPath);
  KuvUninit();
  // Released last, so another instance cannot take the lock while this one is still saving its
  // config or shutting down.
  adv::os::instance_lock_release(lock);
  return 0;
}
