// The open and save file choosers. There is no file chooser here: a dialog is written to the log
// as one line (level 16)
//   file dialog open "TITLE" "FOLDER" "FILE" "DESCRIPTION|PATTERN|..." -> cancelled
// and answers as cancelled. Headless, a test may give the answer in Config::file_answer (a path),
// which the dialog then returns as chosen. Texts are CP932.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace adv::os {

struct FileDialog {
  bool save = false;                 // the save dialog, else the open dialog
  std::string title;
  std::string initial_folder;        // empty: none
  std::string initial_file;
  std::vector<std::pair<std::string, std::string>> filters;  // {description, pattern}
  std::string default_extension;
  int filter_index = 0;
  unsigned flags = 0;
};

// True with *chosen set when a file was chosen; false (chosen emptied) when cancelled.
bool file_dialog(const FileDialog& dialog, std::string* chosen);

}  // namespace adv::os
