// Test harness of whole runs: a program written to a temporary game folder and run headless
// in-process through KuvInit and KuvRun for a number of frames, with the engine's own task.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "advasm/program.h"
#include "core/context.h"
#include "support/engine_machine.h"

namespace advtest {

struct GameRun {
  int frames = 60;              // frames to run (the run ends sooner on op_end)
  std::string input;            // lines of an --input file ("120 click 640 360"), or empty
  std::vector<std::string> texts;  // --text values (UTF-8): what headless text fields receive
  std::vector<std::string> files_to_remove;  // game files removed after writing (load failures)
  std::vector<std::pair<int, std::string>> screenshots;  // (frame, file name in the run's folder)
};

// A run of N frames.
inline GameRun Frames(int n) {
  GameRun run;
  run.frames = n;
  return run;
}

struct GameResult {
  int started = 0;                       // KuvInit's result
  int frames_seen = 0;                   // frames in which the engine task ran after its first step
  std::unique_ptr<AdvContext> last;      // the context as the last frame left it
  std::vector<std::string> log;          // every log line of the run (UTF-8)
  std::filesystem::path save_folder;     // system.dat and access.dat are written here
  std::filesystem::path folder;          // the run's folder: the screenshots are written here

  int count(std::string_view text) const;
  bool has(std::string_view text) const { return count(text) > 0; }
};

// KuvInit with the default parameters on a WIDTH x HEIGHT screen and START, then KuvRun and
// KuvUninit; gives KuvInit's result.
int RunPlatform(int width, int height, int (*start)());

// A script that never yields: it spins from the first frame, or, with IN_END_LABEL, ends at once
// and spins in its end label. The end label first sets SystemMemory[20] := 7.
advasm::Program NeverYielding(bool in_end_label = false);

// SystemMemory[N] as system.dat in SAVE_FOLDER holds it; -1 when the file is missing or short.
int32_t SavedSystemMemory(const std::filesystem::path& save_folder, int n);

// A game folder with the program's five files and a save folder beside them.
class GameFolder {
 public:
  explicit GameFolder(const advasm::Program& program);
  const std::filesystem::path& game() const { return game_; }
  const std::filesystem::path& save() const { return save_; }
  GameResult Run(const GameRun& run = {});

 private:
  TempFolder root_;
  std::filesystem::path game_;
  std::filesystem::path save_;
};

}  // namespace advtest
