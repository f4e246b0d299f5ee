// A whole headless run of an assembled script with pictures, on a small screen, writing
// screenshots of chosen frames.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "advasm/program.h"
#include "support/engine_machine.h"

namespace advtest {

struct PictureRunResult {
  int started = 0;
  std::vector<std::string> log;
  bool has(const std::string& text) const;
};

class PictureGame {
 public:
  explicit PictureGame(const advasm::Program& program);
  const std::filesystem::path& game() const { return game_; }
  // Runs FRAMES frames on a WIDTH x HEIGHT screen; frame N of SHOTS goes to shot_path(N); FILES
  // answer the file dialogs in turn (as --file does).
  PictureRunResult Run(int frames, int width, int height, const std::vector<int>& shots,
                       const std::vector<std::string>& files = {});
  std::filesystem::path shot_path(int frame) const;

 private:
  TempFolder root_;
  std::filesystem::path game_, save_;
};

}  // namespace advtest
