/*
 * Runs a GTK file dialog for one request and hands back the path chosen in it. gtk_choose_file
 * starts GTK when needed, creates the native chooser, has add_filters and set_start fill it in,
 * and blocks until the dialog is answered. The chooser lives for that one call; only the fact that
 * GTK has started is kept between calls. A cancelled dialog and a failed start both return false,
 * told apart by the error text.
 */
#include "kuv/backend/gtk/file_chooser.h"

#include <gtk/gtk.h>
#include <sys/stat.h>

namespace kuv {
namespace {

// stat follows symbolic links, so a link to a folder counts as one.
bool is_folder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// GTK starts once; it leaves the process's locale alone (the engine formats numbers itself).
bool gtk_started(std::string* error) {
  // Set only after a successful start, so a failed one is tried again at the next call.
  static bool started = false;
  if (started) return true;
  // Has to come before gtk_init_check, which would otherwise set the locale from the environment.
  gtk_disable_setlocale();
  if (!gtk_init_check(nullptr, nullptr)) {
    *error = "GTK cannot start (no display it can open)";
    return false;
  }
  started = true;
  return true;
}

void add_filters(GtkFileChooser* chooser, const FileChooserRequest& request) {
  for (size_t i = 0; i < request.filters.size(); ++i) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filters[i].first.c_str());
    gtk_file_filter_add_pattern(filter, request.filters[i].second.c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes it
    // An index past the list selects none of the filters.
    if (i == request.filter) gtk_file_chooser_set_filter(chooser, filter);
  }
}

// The folder and the file the chooser starts with. A path as the initial file names its own
// folder; a plain name is looked for in the initial folder.
void set_start(GtkFileChooser* chooser, const FileChooserRequest& request) {
  // The requested folder goes first so that a folder named in the file's path can replace it.
  if (is_folder(request.folder)) gtk_file_chooser_set_current_folder(chooser, request.folder.c_str());
  std::string file = request.file;
  const size_t slash = file.rfind('/');
  if (slash != std::string::npos) {
    // "/a/b.txt" splits into "/a" and "b.txt". For "/b.txt" the part before the slash is empty, so
    // the root is named outright.
    const std::string folder = slash == 0 ? "/" : file.substr(0, slash);
    // A relative path does not change the folder; just its last part is kept.
    if (file[0] == '/' && is_folder(folder)) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    file = file.substr(slash + 1);
  }
  if (file.empty()) return;
  // A name to save under need not exist yet, while a file to open is preselected only if it is
  // there.
  if (request.save) {
    gtk_file_chooser_set_current_name(chooser, file.c_str());
    return;
  }
  // Null when the chooser has no local folder to give; otherwise the string is ours to free.
  gchar* folder = gtk_file_chooser_get_current_folder(chooser);
  if (folder) {
    const std::string path = std::string(folder) + "/" + file;
    if (is_file(path)) gtk_file_chooser_set_filename(chooser, path.c_str());
    g_free(folder);
  }
}

// Lets GTK take the closed dialog off the screen.
void settle() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace

bool gtk_choose_file(const FileChooserRequest& request, std::string* chosen, std::string* error) {
  chosen->clear();
  error->clear();
  if (!gtk_started(error)) return false;
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      request.title.c_str(), nullptr, request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
      nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, request.confirm_overwrite ? TRUE : FALSE);
  add_filters(chooser, request);
  set_start(chooser, request);
  const gint response = gtk_native_dialog_run(GTK_NATIVE_DIALOG(native));
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
      *chosen = name;
      g_free(name);
    }
  }
  g_object_unref(native);
  settle();
  return !chosen->empty();
}

}  // namespace kuv
