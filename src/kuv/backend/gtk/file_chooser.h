// The desktop's file chooser in a window: GTK 3's native chooser, which goes through the desktop
// portal where one runs. Texts and paths are UTF-8.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace kuv {

struct FileChooserRequest {
  bool save = false;
  std::string title;
  std::string folder;             // the folder it opens in; empty: the chooser's own choice
  std::string file;               // the name (or path) it starts with
  std::vector<std::pair<std::string, std::string>> filters;  // {description, pattern}
  size_t filter = 0;              // the filter selected at first
  bool confirm_overwrite = false;
};

// Shows the chooser and waits for the player, on the main thread. True with *chosen (an absolute
// path) when a file was chosen; false when cancelled, with *error set when GTK cannot start (no
// display it can open).
bool gtk_choose_file(const FileChooserRequest& request, std::string* chosen, std::string* error);

}  // namespace kuv
