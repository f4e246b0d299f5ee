// The headless backend: no window; events come from the --input file at their frames.
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "kuv/backend/headless/input_script.h"
#include "kuv/core/backend.h"
#include "kuv/core/options.h"
#include "kuv/input/input.h"

namespace kuv {
namespace {

// events_ is sorted by frame, and next_ is the index of the first event not yet delivered; both
// event methods rely on that order to stop at the first later frame.
class HeadlessBackend : public Backend {
 public:
  bool start(const KuvInitParams& params) override {
    width_ = params.render_width;
    height_ = params.render_height;
    window_x_ = params.window_x;
    window_y_ = params.window_y;
    events_.clear();
    next_ = 0;
    last_frame_ = {};
    // A script that cannot be opened does not fail the start: the run goes on without events.
    if (!options().input_file.empty()) load_input_script(options().input_file, &events_);
    return true;
  }
  void stop() override { events_.clear(); }
  bool headless() const override { return true; }

  // Delivers all events due by FRAME, those of skipped frames included. A quit makes the result
  // false but does not hold back the events after it.
  bool pump_events(int64_t frame) override {
    bool go_on = true;
    while (next_ < events_.size() && events_[next_].frame <= frame) {
      const ScriptedEvent& e = events_[next_++];
      if (e.quit)
        go_on = false;
      else
        input_post(e.event);
    }
    return go_on;
  }
  // Finds a due quit ahead of the events still waiting and leaves those in place. The quit is
  // erased so that pump_events does not report it a second time.
  bool take_quit(int64_t frame) override {
    for (size_t i = next_; i < events_.size() && events_[i].frame <= frame; ++i) {
      if (!events_[i].quit) continue;
      events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
    return false;
  }
  void present(const Framebuffer&) override {}
  // Frames follow each other at once, or at the frame rate when timed like a window.
  void pace(int frame_rate) override {
    if (!options().window_timing || frame_rate <= 0) return;
    const auto period = std::chrono::microseconds(1000000 / frame_rate);
    const auto now = std::chrono::steady_clock::now();
    // A zero time point means no frame has been paced yet; the first one then waits a full period.
    if (last_frame_.time_since_epoch().count() == 0) last_frame_ = now;
    const auto due = last_frame_ + period;
    if (now < due) std::this_thread::sleep_until(due);
    // Counting from the due time rather than the wake-up time keeps late wake-ups from adding up.
    // The lag carried over is at most one period: at 50 frames a second, a frame 100 ms late
    // leaves now - 20 ms, so the next is due at once but no burst follows to catch up.
    last_frame_ = std::max(due, now - period);
  }

  void set_title(const std::string&) override {}
  bool set_full_screen(bool) override { return true; }
  void window_pos(int* x, int* y) override { *x = window_x_; *y = window_y_; }
  void window_size(int* width, int* height) override { *width = width_; *height = height_; }
  // A size with a zero or negative side is ignored.
  void set_window_size(int width, int height) override {
    if (width > 0 && height > 0) { width_ = width; height_ = height; }
  }
  KuvWindowRect desktop() override { return KuvWindowRect{0, 0, 1920, 1080}; }
  bool active() override { return true; }
  // There is no real pointer to move, so the position goes straight to the input state.
  void warp_mouse(int x, int y) override { input_set_mouse(x, y); }
  void set_cursor_hide_time(int) override {}
  void set_cursor_image(const uint32_t*, int, int, int, int) override {}
  void* native_window() override { return nullptr; }

 private:
  int width_ = 0, height_ = 0, window_x_ = 0, window_y_ = 0;
  std::vector<ScriptedEvent> events_;
  size_t next_ = 0;
  std::chrono::steady_clock::time_point last_frame_{};
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace kuv
