// archive.dat: the list read through the platform's files from the game's "data" folder, and
// fields 0 to 3 mounted (names checked, each ".pac" touched through the search path).
#include <filesystem>

#include "core/archive_mount.h"
#include "fuzz_support.h"
#include "platform/file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  const std::filesystem::path game = fuzz::ScratchFolder() / "game";
  static const bool ready = [&] {
    kuv::options().game_folder = game.string();
    KuvSystemPathInit();
    return true;
  }();
  (void)ready;
  if (!fuzz::WriteFile(game / "data" / "archive.dat", data, size)) return 0;
  for (int n = 0; n < 4; ++n) {
    KuvSystemPathClear();
    AdvArchiveMount(n);
  }
  KuvSystemPathClear();
  return 0;
}
