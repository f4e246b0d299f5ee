// The compiled script: Script.src and its four tables from one input, loaded by the engine's own
// first frame through the platform's files, then interpreted headless for 200 frames with clicks
// and keys. The input holds the five files in the order Script.src, File.dat, Text.dat, Mem.dat,
// Point.dat, separated by the marker below; a missing part is an empty file.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "core/main_task.h"
#include "core/task_data.h"
#include "fuzz_support.h"
#include "platform/file.h"
#include "platform/task.h"
#include "save/save_folder.h"

namespace {

constexpr std::string_view kMarker("\n--adv-fuzz-part--\n");
constexpr const char* kParts[] = {"Script.src", "File.dat", "Text.dat", "Mem.dat", "Point.dat"};
constexpr int kFrames = 200;

// Clicks, the keys scripts wait on, and a wheel turn spread over the run.
constexpr const char kInput[] =
    "15 click 640 360\n30 key enter\n45 click 100 100\n60 key space\n75 wheel -1\n90 key escape\n"
    "105 click 640 600\n120 key ctrl\n135 down ctrl\n150 up ctrl\n165 key f1\n180 click 1200 700\n"
    "195 rbutton\n";

int StartEngine() {
  int ok = 0;
  KuvHandle task = KuvTaskCreate(AdvMainTaskFirstFrame, AdvMainTaskEnd, sizeof(AdvTaskData), &ok, 1, 0,
                                 "StartFunc");
  if (!ok) return 0;
  KuvTaskSetTaskData(task);
  return 1;
}

void WriteParts(const std::filesystem::path& game, const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (const char* name : kParts) {
    const size_t end = rest.find(kMarker);
    const std::string_view part = rest.substr(0, end);
    fuzz::WriteFile(game / name, reinterpret_cast<const uint8_t*>(part.data()), part.size());
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + kMarker.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  const std::filesystem::path game = fuzz::ScratchFolder() / "game";
  const std::filesystem::path save = fuzz::ScratchFolder() / "save";
  std::error_code ignored;
  std::filesystem::remove_all(save, ignored);  // every run starts without system.dat and access.dat
  std::filesystem::create_directories(save, ignored);
  WriteParts(game, data, size);
  static const std::string input_file = [] {
    const std::string path = (fuzz::ScratchFolder() / "input.txt").string();
    std::ofstream(path) << kInput;
    return path;
  }();

  kuv::Options& o = kuv::options();
  const std::string log_file = o.log_file;
  o = kuv::Options();
  o.headless = true;
  o.frames = kFrames;
  o.game_folder = game.string();
  o.input_file = input_file;
  o.log_file = log_file;
  o.log_level = 16;
  std::snprintf(AdvSaveFolderPath, sizeof AdvSaveFolderPath, "%s", save.c_str());
  KuvFileSetSaveFolder(AdvSaveFolderPath);
  KuvInitParams params;
  KuvDefaultCreate(&params);
  params.start = StartEngine;
  if (KuvInit(&params)) {
    KuvRun();
    KuvUninit();
  }
  AdvSaveFolderPath[0] = 0;
  return 0;
}
