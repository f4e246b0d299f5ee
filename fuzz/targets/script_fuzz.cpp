// The compiled script: Script.src and its four tables from one input, loaded by the engine's own
// first frame through the platform's files, then interpreted headless for 200 frames with clicks
// and keys. The input holds the five files in the order Script.src, File.dat, Text.dat, Mem.dat,
// Point.dat, separated by the marker below; a missing part is an empty file.
//
// A script may loop without ever yielding (a jump to itself runs on the interpreter's fast path,
// which nothing outside can stop). Such a run is not a reader fault, so a watchdog ends it after
// a time budget: it asks the platform to end and fills the code with words that are no
// instruction, so that the interpreter runs off its end and the frame returns.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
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

std::atomic<AdvTaskData*> g_task_data{nullptr};

// The engine's first frame, noting where its task data is for the watchdog.
void FirstFrame(void* task_data) {
  g_task_data.store(static_cast<AdvTaskData*>(task_data));
  AdvMainTaskFirstFrame(task_data);
}

void EndTask(void* task_data) {
  AdvMainTaskEnd(task_data);
  g_task_data.store(nullptr);
}

int StartEngine() {
  int ok = 0;
  KuvHandle task = KuvTaskCreate(FirstFrame, EndTask, sizeof(AdvTaskData), &ok, 1, 0,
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

// Ends the run it watches when it lasts longer than the budget (ADV_FUZZ_SCRIPT_BUDGET_MS,
// default 2000 ms).
class Watchdog {
 public:
  Watchdog() : thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

 private:
  static std::chrono::milliseconds Budget() {
    const char* text = std::getenv("ADV_FUZZ_SCRIPT_BUDGET_MS");
    return std::chrono::milliseconds(text ? std::atoi(text) : 2000);
  }
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(lock, Budget(), [this] { return done_; })) return;
    KuvEnd();
    while (!done_) {
      if (AdvTaskData* data = g_task_data.load()) {
        AdvVmState& vm = data->ctx.vm;
        if (vm.code && vm.codeSize) std::memset(vm.code, 0, vm.codeSize);
      }
      wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; });
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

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
  const int log_level = o.log_level;
  o = kuv::Options();
  o.headless = true;
  o.frames = kFrames;
  o.game_folder = game.string();
  o.input_file = input_file;
  o.log_level = log_level;
  o.box_font = true;  // no font faces to open: the glyph cells are exact and fast
  std::snprintf(AdvSaveFolderPath, sizeof AdvSaveFolderPath, "%s", save.c_str());
  KuvFileSetSaveFolder(AdvSaveFolderPath);
  KuvInitParams params;
  KuvDefaultCreate(&params);
  params.start = StartEngine;
  {
    Watchdog watchdog;
    if (KuvInit(&params)) {
      KuvRun();
      KuvUninit();
    }
  }
  AdvSaveFolderPath[0] = 0;
  return 0;
}
