// The runner's glue between the platform library and the OS layer.
#include "app/runner.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/config.h"
#include "os/local_time.h"
#include "os/message_box.h"
#include "platform/log.h"
#include "platform/task.h"
#include "platform/time.h"
#include "platform/window.h"

namespace adv {
namespace {

// Turns a null value into an empty string, so an absent option and an empty one look the same to
// the callers.
std::string option(const char* name) {
  const char* value = KuvGetOptionValue(name);
  return value ? value : "";
}

}  // namespace

std::string executable_folder() {
  char path[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string folder(path, static_cast<size_t>(n));
  const size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return ".";
  // "/opt/game/advrun" gives "/opt/game"; "/advrun" has its only slash at 0 and gives "/", not an
  // empty string.
  return slash == 0 ? "/" : folder.substr(0, slash);
}

bool headless_requested(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--headless") == 0) return true;
  // Without the switch, the run is headless when both display variables are unset or empty.
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return !((x && *x) || (wayland && *wayland));
}

// Reads the options back from the platform, so KuvSetCommandLine must have run first.
void configure_os_layer() {
  os::Config config;
  config.game_folder = KuvGetGameFolder();
  config.headless = option("headless") == "1";
  config.answer = option("answer");
  config.time = option("time");
  os::configure(config);
  os::set_log_sink([](int level, const std::string& line) {
    // The line goes in as an argument of "%s", so a percent sign in it is not taken as a format.
    KuvDebugPrintf(level, 0, "%s", line.c_str());
  });
  os::set_elapsed_source([] { return static_cast<uint64_t>(KuvtimeGetTime()); });
}

void attach_os_layer_window() { os::set_box_window(KuvGetWindowHandle()); }

std::string system_switches(int argc, char** argv) {
  const std::string game_folder = KuvGetGameFolder();
  bool folder_seen = false;
  std::string line;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--", 0) == 0) {
      // The platform has read the options already: every one but a flag took the next argument
      // (a repeated option's earlier values too), which is never a switch.
      const std::string name = arg.substr(2);
      const bool flag = name == "headless" || name == "box-font" || name == "help" || name == "debug";
      // For "--answer /x /w" this steps over "/x", and only "/w" reaches the result.
      if (!flag && i + 1 < argc) ++i;
      continue;
    }
    // This test comes before the one for "/" because an absolute game folder starts with a slash
    // too. Only the first match is dropped; a second one that starts with "/" is kept as a switch.
    if (!folder_seen && arg == game_folder) {
      folder_seen = true;
      continue;
    }
    if (arg.rfind("/", 0) != 0) continue;
    line += (line.empty() ? "" : " ") + arg;
  }
  return line;
}

}  // namespace adv
