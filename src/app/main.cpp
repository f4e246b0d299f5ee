// advrun: the runner. Loads the platform library from the executable's folder, lets it read the
// platform options, and starts the game as the engine's start-up does.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/first_run_window.h"
#include "app/platform_binding.h"
#include "app/runner.h"
#include "core/startup.h"
#include "os/config.h"
#include "os/message_box.h"
#include "os/text.h"
#include "platform/task.h"

namespace {

// The platform library is missing: the system's box, and the reason on stderr.
int library_missing(int argc, char** argv, const std::string& folder, const std::string& error) {
  std::fprintf(stderr, "advrun: cannot load %s/dll/libkuv.so: %s\n", folder.c_str(), error.c_str());
  adv::os::Config config;
  config.headless = adv::headless_requested(argc, argv);
  adv::os::configure(config);
  const std::string text = adv::os::utf8_to_cp932("kuv_d.dll が見つかりません");
  adv::os::message_box(text.c_str(), "DLL NOT FOUND", adv::os::MB_ICONERROR);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = adv::executable_folder();
  std::string error;
  if (!adv::platform_library_open(folder, &error)) return library_missing(argc, argv, folder, error);
  switch (KuvSetCommandLine(argc, argv)) {
    case 1: return 0;  // --help
    case 2: return 2;  // bad options: the usage was printed
    default: break;
  }
  adv::configure_os_layer();

  AdvStartupHooks hooks;
  hooks.first_run_choice = adv::first_run_choice;
  hooks.after_init = adv::attach_os_layer_window;
  hooks.command_line = adv::system_switches(argc, argv);
  return AdvStartupRun(hooks);
}
