// The file dialog family: the chooser in a window, the --file answers headless, the chosen path.
#include "kuv/files/file_dialog.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <string>

#include "kuv/backend/gtk/file_chooser.h"
#include "kuv/core/backend.h"
#include "kuv/core/log.h"
#include "kuv/core/options.h"
#include "os/path.h"
#include "os/text.h"
#include "platform/file_dialog.h"
#include "platform/log.h"
#include "platform/thread.h"

namespace kuv {
namespace {

// The system's file buffer holds 516 bytes with the NUL.
constexpr size_t kPathLimit = 515;

std::mutex g_mutex;
std::string g_granted;  // CP932, empty: none

std::string text(const char* s) { return s ? s : ""; }

FileChooserRequest request_of(const KuvFileDialogInfo& info) {
  FileChooserRequest r;
  r.save = info.save != 0;
  r.title = adv::os::cp932_to_utf8(text(info.title));
  if (info.initial_folder && *info.initial_folder) r.folder = adv::os::disk_path(info.initial_folder);
  r.file = adv::os::cp932_to_utf8(text(info.initial_file));
  for (char& c : r.file)
    if (c == '\\') c = '/';
  for (int32_t i = 0; info.filters && i < info.filter_count; ++i)
    r.filters.emplace_back(adv::os::cp932_to_utf8(text(info.filters[i].description)),
                           adv::os::cp932_to_utf8(text(info.filters[i].pattern)));
  // The index counts from 1; 0 means the first one too.
  r.filter = info.filter_index > 1 ? static_cast<size_t>(info.filter_index - 1) : 0;
  r.confirm_overwrite = r.save && (info.flags & 0x2) != 0;
  return r;
}

// The next --file value, made absolute against the current folder.
bool take_scripted_file(std::string* path) {
  std::vector<std::string>& files = options().files;
  if (files.empty()) return false;
  *path = files.front();
  files.erase(files.begin());
  if (!path->empty() && (*path)[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) *path = std::string(cwd) + "/" + *path;
  }
  return !path->empty();
}

struct ChooserJob {
  const FileChooserRequest* request;
  std::string chosen, error;
};

void run_chooser(void* arg) {
  auto* job = static_cast<ChooserJob*>(arg);
  gtk_choose_file(*job->request, &job->chosen, &job->error);
}

// What the player chose (UTF-8), or "" when cancelled; *why tells a failure.
std::string choose(const FileChooserRequest& request, std::string* why) {
  std::string chosen;
  if (!backend() || backend()->headless()) {
    take_scripted_file(&chosen);
    return chosen;
  }
  // GTK runs on the main thread; a work-thread script hands it over there.
  ChooserJob job{&request, {}, {}};
  KuvAttachProcess(run_chooser, &job);
  *why = job.error;
  return job.chosen;
}

// The default extension goes to a saved name that has none.
void add_default_extension(const KuvFileDialogInfo& info, std::string* path) {
  const std::string extension = adv::os::cp932_to_utf8(text(info.default_extension));
  if (!info.save || extension.empty() || path->empty()) return;
  const size_t slash = path->rfind('/');
  const std::string name = path->substr(slash == std::string::npos ? 0 : slash + 1);
  if (name.find('.') == std::string::npos) *path += "." + extension;
}

// The chosen path as the engine keeps it, or "" with *why when it cannot be.
std::string engine_path(const std::string& utf8, std::string* why) {
  if (utf8.empty()) return "";
  const std::string cp932 = adv::os::utf8_to_cp932(utf8);
  if (adv::os::cp932_to_utf8(cp932) != utf8) {
    *why = "the chosen path has no Shift-JIS form: " + cp932;
    return "";
  }
  if (cp932.size() > kPathLimit) {
    *why = "the chosen path is longer than 515 bytes";
    return "";
  }
  return cp932;
}

void log_dialog(const KuvFileDialogInfo& info, const std::string& answer) {
  std::string filter;
  for (int32_t i = 0; info.filters && i < info.filter_count; ++i) {
    if (!filter.empty()) filter += "|";
    filter += text(info.filters[i].description) + "|" + text(info.filters[i].pattern);
  }
  log_line(KUV_LOG_NOTICE, std::string("file dialog ") + (info.save ? "save" : "open") + " \"" + text(info.title) +
                               "\" \"" + text(info.initial_folder) + "\" \"" + text(info.initial_file) + "\" \"" +
                               filter + "\" -> " + (answer.empty() ? "cancelled" : answer));
}

}  // namespace

std::string file_dialog_granted(const std::string& cp932_name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_granted.empty() || !adv::os::same_absolute_path(cp932_name, g_granted)) return "";
  return adv::os::exact_disk_path(g_granted);
}

void file_dialog_reset() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_granted.clear();
}

}  // namespace kuv

extern "C" int32_t KuvFileDialogRun(const KuvFileDialogInfo* info, char* chosen, int32_t size) {
  using namespace kuv;
  if (chosen && size > 0) chosen[0] = 0;
  file_dialog_reset();  // the last choice ends as the next dialog opens
  if (!info) return 0;
  std::string why;
  std::string picked = choose(request_of(*info), &why);
  add_default_extension(*info, &picked);
  const std::string path = engine_path(picked, &why);
  if (!why.empty()) log_line(KUV_LOG_ERROR, "file dialog: " + why);
  log_dialog(*info, path);
  if (path.empty() || !chosen || size <= 0 || path.size() >= static_cast<size_t>(size)) return 0;
  std::memcpy(chosen, path.c_str(), path.size() + 1);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_granted = path;
  return 1;
}

extern "C" int32_t KuvFileDialogGrant(char* path, int32_t size) {
  std::lock_guard<std::mutex> lock(kuv::g_mutex);
  if (!path || size <= 0) return 0;
  const size_t n = kuv::g_granted.size() < static_cast<size_t>(size) ? kuv::g_granted.size() : 0;
  std::memcpy(path, kuv::g_granted.data(), n);
  path[n] = 0;
  return static_cast<int32_t>(n);
}
