#include "os/file_dialog.h"

#include "os/config.h"

namespace adv::os {

bool file_dialog(const FileDialog& dialog, std::string* chosen) {
  chosen->clear();
  std::string filter;
  for (const auto& [description, pattern] : dialog.filters) {
    if (!filter.empty()) filter += "|";
    filter += description + "|" + pattern;
  }
  // A window run has no chooser to show either, so only a headless answer is ever taken.
  const std::string& answer = config().headless ? config().file_answer : std::string();
  log_line(16, std::string("file dialog ") + (dialog.save ? "save" : "open") + " \"" + dialog.title + "\" \"" +
                   dialog.initial_folder + "\" \"" + dialog.initial_file + "\" \"" + filter + "\" -> " +
                   (answer.empty() ? "cancelled" : answer));
  if (answer.empty()) return false;
  *chosen = answer;
  return true;
}

}  // namespace adv::os
