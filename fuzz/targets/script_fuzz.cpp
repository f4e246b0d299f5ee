// The compiled script: Script.src and its four tables from one input, loaded by the engine's own
// first frame through the platform's files, then interpreted headless with clicks and keys. The
// input holds the five files in the order Script.src, File.dat, Text.dat, Mem.dat, Point.dat,
// separated by the marker below; a missing part is an empty file.
//
// The platform and the engine task live for the whole process (fuzz/engine_harness.h): each input
// runs until it stops reaching new code (at most 200 frames), the clicks and keys coming in order,
// each as soon as the run has gone quiet; then the engine is ended and restarted in place.
//
// A script may loop without ever yielding. Such a run is not a reader fault, so a watchdog ends a
// frame that lasts longer than a time budget: it asks the platform to end, which the run loop
// sees at its next question to the platform (KuvEndRequested, every few thousand steps).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "engine_harness.h"
#include "fuzz_support.h"

namespace {

constexpr std::string_view kMarker("\n--adv-fuzz-part--\n");
constexpr const char* kParts[] = {"Script.src", "File.dat", "Text.dat", "Mem.dat", "Point.dat"};
constexpr int kMaxFrames = 200;
constexpr int kQuietFrames = 2;

// Clicks, the keys scripts wait on, and a wheel turn spread over the run.
constexpr const char* kInput[] = {
    "15 click 160 120", "30 key enter", "45 click 40 40",  "60 key space", "75 wheel -1",
    "90 key escape",    "105 click 160 200", "120 key ctrl", "135 down ctrl", "150 up ctrl",
    "165 key f1",       "180 click 300 220", "195 key rbutton",
};

const std::vector<kuv::ScriptedEvent>& Events() {
  static const std::vector<kuv::ScriptedEvent> events = [] {
    std::vector<kuv::ScriptedEvent> out;
    for (const char* line : kInput) kuv::parse_input_line(line, &out);
    return out;
  }();
  return events;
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

// Ends a run whose frame (or whose engine restart) lasts longer than the budget
// (ADV_FUZZ_SCRIPT_BUDGET_MS, default 50 ms; a frame of a running script takes well under a
// millisecond). One thread for the process, watching the harness's ticks while an input runs.
class Watchdog {
 public:
  explicit Watchdog(const fuzz::EngineHarness& harness) : harness_(harness), thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  // Brackets one input.
  void Begin() { busy_.store(true); }
  void End() { busy_.store(false); }

 private:
  static std::chrono::milliseconds Budget() {
    const char* text = std::getenv("ADV_FUZZ_SCRIPT_BUDGET_MS");
    return std::chrono::milliseconds(text ? std::atoi(text) : 50);
  }
  void Watch() {
    const std::chrono::milliseconds budget = Budget(), poll = std::max(budget / 5, std::chrono::milliseconds(1));
    std::unique_lock<std::mutex> lock(mutex_);
    uint64_t seen = harness_.ticks();
    auto since = std::chrono::steady_clock::now();
    while (!quit_) {
      wake_.wait_for(lock, poll, [this] { return quit_; });
      const uint64_t now_ticks = harness_.ticks();
      const auto now = std::chrono::steady_clock::now();
      if (now_ticks != seen || !busy_.load()) {
        seen = now_ticks;
        since = now;
      } else if (now - since > budget) {
        KuvEnd();  // the run loop asks KuvEndRequested every few thousand steps and stops
      }
    }
  }
  const fuzz::EngineHarness& harness_;
  std::atomic<bool> busy_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EngineHarness& harness = fuzz::EngineHarness::Get();
  if (!harness.ok()) return 0;
  static Watchdog watchdog(harness);
  WriteParts(harness.game(), data, size);
  watchdog.Begin();
  harness.RunUntilQuiet(Events(), kMaxFrames, kQuietFrames);
  harness.FinishRun();
  watchdog.End();
  return 0;
}
