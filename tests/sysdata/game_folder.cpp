/*
 * Creates the shared temporary folder on the first call and, in a second static initialised after
 * it, points the platform options and the OS configuration at its path exactly once.
 */
#include "game_folder.h"

#include "kuv/core/options.h"
#include "os/config.h"
#include "support/engine_machine.h"

namespace sysdata_test {

const std::filesystem::path& GameFolder() {
  static advtest::TempFolder folder;
  static const bool configured = [] {
    kuv::options().game_folder = folder.path().string();
    adv::os::Config config;
    config.game_folder = folder.path().string();
    config.headless = true;
    adv::os::configure(config);
    return true;
  }();
  (void)configured;
  return folder.path();
}

}  // namespace sysdata_test
