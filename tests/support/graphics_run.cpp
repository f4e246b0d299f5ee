/*
 * Plays a script headless through RunPlatform and returns its log. The constructor writes the game
 * below a temporary folder; Run then fills the process-wide options and save folder path, plays,
 * reads the log back and resets both. Runs share that state, so they must not overlap.
 */
#include "support/graphics_run.h"

#include <cstdio>
#include <fstream>

#include "core/main_task.h"
#include "kuv/core/options.h"
#include "os/folders.h"
#include "platform/file.h"
#include "platform/task.h"
#include "save/save_folder.h"
#include "support/engine_run.h"

namespace advtest {

// Searches line by line, so text that spans a line break is not found.
bool PictureRunResult::has(const std::string& text) const {
  for (const std::string& line : log)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// root_ is declared before game_ and save_, so its folder exists when their paths are built.
PictureGame::PictureGame(const advasm::Program& program)
    : game_(root_.path() / "game"), save_(root_.path() / "save") {
  program.write(game_);
  std::filesystem::create_directories(save_);
}

std::filesystem::path PictureGame::shot_path(int frame) const {
  return root_.path() / ("shot" + std::to_string(frame) + ".png");
}

PictureRunResult PictureGame::Run(int frames, int width, int height, const std::vector<int>& shots,
                                  const std::vector<std::string>& files) {
  PictureRunResult result;
  kuv::Options& o = kuv::options();
  // Drops settings left by earlier code in the process.
  o = kuv::Options();
  o.headless = true;
  o.frames = frames;
  o.game_folder = game_.string();
  o.log_file = (root_.path() / "run.log").string();
  o.log_level = 16;
  // Shots {3} sends frame 3 to shot3.png, where shot_path(3) finds it.
  for (int frame : shots) o.screenshots.push_back({frame, shot_path(frame).string()});
  o.files = files;
  std::snprintf(AdvSaveFolderPath, sizeof AdvSaveFolderPath, "%s", save_.c_str());
  adv::os::set_save_folder(AdvSaveFolderPath);
  KuvFileSetSaveFolder(AdvSaveFolderPath);

  result.started = RunPlatform(width, height, AdvMainTaskCreate);
  // If the file cannot be opened, the log stays empty.
  std::ifstream in(root_.path() / "run.log");
  for (std::string line; std::getline(in, line);) result.log.push_back(line);
  AdvSaveFolderPath[0] = 0;
  o = kuv::Options();
  return result;
}

}  // namespace advtest
