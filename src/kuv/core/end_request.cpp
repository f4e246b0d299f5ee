// The signals that end a run, and KuvEndRequested.
#include "kuv/core/end_request.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "kuv/core/backend.h"
#include "kuv/core/options.h"
#include "kuv/core/platform_state.h"
#include "kuv/core/tasks.h"
#include "kuv/core/threads.h"
#include "platform/task.h"

namespace kuv {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Calls of KuvEndRequested that stand for one frame of a run that keeps the frame thread.
constexpr uint32_t kCallsPerFrame = 4096;
// How often a window's events are looked at from inside a long run.
constexpr auto kWindowLookInterval = std::chrono::milliseconds(10);

std::atomic<int> g_signals{0};  // signals received since the handlers were installed

struct EndState {
  std::mutex mutex;
  bool installed = false;
  struct sigaction previous[3];
  // The frame thread's calls within the current frame, and the frames they stand for.
  int64_t counted_frame = -1;
  uint32_t calls = 0;
  int64_t looked_frame = -1;
  std::chrono::steady_clock::time_point looked_at;
  // The end callbacks are running.
  bool ending = false;
  int signals_at_ending = 0;
  uint32_t ending_calls = 0;
};

EndState& state() {
  static EndState instance;
  return instance;
}

void on_signal(int number) {
  if (g_signals.fetch_add(1) + 1 >= 3) {
    // Asked three times: the process ends now, as it would without us.
    signal(number, SIG_DFL);
    raise(number);
    return;
  }
  request_end();
}

// Whether the window was closed (or the input's quit is due by FRAME); on the frame thread only,
// in a window at most every few milliseconds.
bool quit_asked(EndState& s, int64_t frame) {
  Backend* b = backend();
  if (!b || !is_main_thread()) return false;
  if (b->headless()) {
    if (frame == s.looked_frame) return false;
    s.looked_frame = frame;
  } else {
    const auto now = std::chrono::steady_clock::now();
    if (now - s.looked_at < kWindowLookInterval) return false;
    s.looked_at = now;
  }
  return b->take_quit(frame);
}

// The signals received and the calls counted belong to one run.
void forget_run(EndState& s) {
  g_signals = 0;
  s.counted_frame = s.looked_frame = -1;
  s.calls = 0;
  s.looked_at = {};
  s.ending = false;
}

}  // namespace

void end_signals_install() {
  EndState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.installed) return;
  forget_run(s);
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &s.previous[i]);
  s.installed = true;
}

void end_signals_new_run() {
  EndState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  forget_run(s);
}

void end_signals_restore() {
  EndState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.installed) return;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &s.previous[i], nullptr);
  s.installed = false;
  s.ending = false;
}

void end_callbacks_begin() {
  EndState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.ending = true;
  s.signals_at_ending = g_signals.load();
  s.ending_calls = 0;
}

}  // namespace kuv

extern "C" int KuvEndRequested(void) {
  using namespace kuv;
  if (!platform().running) return 0;
  EndState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  const int64_t frame = platform().frame;
  if (s.ending) {
    // The run is ending already: only a new request, or a frame's worth of calls, ends what the
    // end callbacks run.
    if (g_signals.load() > s.signals_at_ending) return 1;
    if (++s.ending_calls >= kCallsPerFrame) return 1;
    return quit_asked(s, frame) ? 1 : 0;
  }
  if (end_requested()) return 1;
  if (frame != s.counted_frame) {
    s.counted_frame = frame;
    s.calls = 0;
  }
  ++s.calls;
  // The frames that a run keeping the frame thread stands for.
  const int64_t reached = frame + s.calls / kCallsPerFrame;
  const int64_t limit = options().frames;
  if ((limit >= 0 && reached > limit) || quit_asked(s, reached)) {
    request_end();
    return 1;
  }
  return 0;
}
