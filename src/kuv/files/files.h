// The platform's file service as the rest of the platform library sees it.
#pragma once
#include <functional>
#include <string>

namespace kuv {

// Starts the search path from options().game_folder (KuvInit, KuvSystemPathInit) and forgets
// every registered folder and archive (KuvUninit, KuvSystemPathUninit).
void files_start();
void files_stop();

// Where a file the script asks to write goes: the save folder, by a relative name without ".."
// (an absolute name only when it lies inside the save folder, or names the file the player chose
// in the last file dialog). Returns the UTF-8 disk path, or ""
// when the name is refused (logged). Without a save folder set, the game folder's "save" is used.
std::string files_write_path(const char* cp932_name);

// While one lives, the file service logs nothing on this thread: for a lookup made ahead of the
// one that reports.
class FilesQuiet {
 public:
  FilesQuiet();
  ~FilesQuiet();
  FilesQuiet(const FilesQuiet&) = delete;
  FilesQuiet& operator=(const FilesQuiet&) = delete;
};

// Every line the file service logs also goes here (for tests; null: none).
void files_set_log_observer(std::function<void(int level, const std::string& line)> observer);

}  // namespace kuv
