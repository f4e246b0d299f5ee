// One running platform and one engine task for the whole fuzz process: each input restarts the
// engine in place (kuv::restart_run) instead of starting and ending the platform, frames are run
// on demand and left uncomposed (nothing reads them), and a run ends once its input has stopped
// reaching new code.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/main_task.h"
#include "core/task_data.h"
#include "edge_count.h"
#include "fuzz_support.h"
#include "kuv/backend/headless/input_script.h"
#include "kuv/core/harness.h"
#include "kuv/core/options.h"
#include "kuv/input/input.h"
#include "platform/file.h"
#include "platform/task.h"
#include "save/save_folder.h"

namespace fuzz {

class EngineHarness {
 public:
  // The harness of the process, started at first use on a small headless screen.
  static EngineHarness& Get() {
    static EngineHarness harness;
    return harness;
  }
  EngineHarness(const EngineHarness&) = delete;
  EngineHarness& operator=(const EngineHarness&) = delete;

  const std::filesystem::path& game() const { return game_; }
  bool ok() const { return task_ != 0; }
  AdvContext* ctx() const {
    auto* data = static_cast<AdvTaskData*>(KuvTaskGetTaskData(0));
    return data && data->ctx.vm.loaded ? &data->ctx : nullptr;
  }

  // Ends the run: its engine ends (the end callback releases what it holds), the platform's rooms
  // start afresh, the save folder is emptied, and the engine loads the game folder again at the
  // next frame. Called after each input, so that between inputs (and at the exit, whose leak check
  // would count what a live engine holds once the static destructors ran) nothing of a run is left.
  void FinishRun() {
    ++ticks_;
    kuv::restart_run(task_);
    std::error_code ignored;
    std::filesystem::remove_all(save_, ignored);
    std::filesystem::create_directories(save_, ignored);
    EdgesBegin();
    ++ticks_;
  }

  // Counts frames and restarts begun (a watchdog tells a run that hangs by it).
  uint64_t ticks() const { return ticks_.load(); }

  // Runs frames until the run has stopped reaching new code (at most MAX frames, fewer when the
  // engine asks to end). EVENTS (frames counted from 1) are posted in order; once the run has
  // been quiet for QUIET frames the next one comes at the next frame instead of waiting for its
  // own. The run ends when it is quiet with no event left, or when two events in a row brought
  // nothing new. Gives the frames run.
  int RunUntilQuiet(const std::vector<kuv::ScriptedEvent>& events, int max, int quiet) {
    constexpr int kFruitlessEvents = 2;
    int frame = 0, still = 0, fruitless = 0;
    bool news_since_event = true;
    size_t next = 0;
    int64_t shift = 0;
    EdgesGrew();
    while (frame < max) {
      for (; next < events.size() && events[next].frame - shift <= frame + 1; ++next) {
        if (events[next].quit) KuvEnd();
        else kuv::input_post(events[next].event);
      }
      ++ticks_;
      if (kuv::run_frames(1) == 0) break;
      ++frame;
      if (EdgesGrew()) {
        still = 0;
        news_since_event = true;
        continue;
      }
      if (++still < quiet) continue;
      fruitless = news_since_event ? 0 : fruitless + 1;
      if (next >= events.size() || fruitless >= kFruitlessEvents) break;
      shift = events[next].frame - (frame + 1);
      still = 0;
      news_since_event = false;
    }
    return frame;
  }

 private:
  EngineHarness() : game_(ScratchFolder() / "game"), save_(ScratchFolder() / "save") {
    QuietLog();
    std::error_code ignored;
    std::filesystem::create_directories(game_, ignored);
    std::filesystem::create_directories(save_, ignored);
    kuv::Options& o = kuv::options();
    const int log_level = o.log_level;
    o = kuv::Options();
    o.headless = true;
    o.game_folder = game_.string();
    o.log_level = log_level;
    o.box_font = true;  // no font faces to open: the glyph cells are exact and fast
    // One render thread: frames are not composed here, the pool's threads made every unmap of the
    // sanitizer's allocator a shootdown on other cores (it halved the speed), and an input runs the
    // same way each time (preloads decode at their load).
    o.render_threads = 1;
    std::snprintf(AdvSaveFolderPath, sizeof AdvSaveFolderPath, "%s", save_.c_str());
    KuvFileSetSaveFolder(AdvSaveFolderPath);
    kuv::set_compose_every_frame(false);
    KuvInitParams params;
    KuvDefaultCreate(&params);
    params.render_width = params.window_width = kWidth;
    params.render_height = params.window_height = kHeight;
    params.start = StartTask;
    if (KuvInit(&params)) task_ = g_task;
  }

  static int StartTask() {
    g_task = AdvMainTaskStart();
    return g_task != 0;
  }

  static constexpr int kWidth = 320, kHeight = 240;
  static inline KuvHandle g_task = 0;
  std::filesystem::path game_, save_;
  KuvHandle task_ = 0;
  std::atomic<uint64_t> ticks_{0};
};

}  // namespace fuzz
