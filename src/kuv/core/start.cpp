// KuvInit, KuvRun and the frame loop, KuvEnd, KuvUninit and the parameter block.
//
// Each frame, on the main thread: the clock is refreshed, the backend's events become the input
// words, window jobs of other threads run, the task callbacks run and the screen is composed
// under the render lock, the frame is presented (and written when a --screenshot names it), and
// the mixer advances. A frame whose picture did not change is not presented again.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kuv/core/backend.h"
#include "kuv/core/clock.h"
#include "kuv/core/end_request.h"
#include "kuv/core/harness.h"
#include "kuv/core/hooks.h"
#include "kuv/core/lists_internal.h"
#include "kuv/core/log.h"
#include "kuv/core/options.h"
#include "kuv/core/options_internal.h"
#include "kuv/core/platform_state.h"
#include "kuv/core/tasks.h"
#include "kuv/core/threads.h"
#include "kuv/debug/debug_views.h"
#include "kuv/files/file_dialog.h"
#include "kuv/files/files.h"
#include "kuv/input/input.h"
#include "kuv/text/text.h"
#include "os/config.h"
#include "os/local_time.h"
#include "platform/font.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/task.h"
#include "platform/time.h"
#include "platform/window.h"

namespace kuv {
namespace {

std::unique_ptr<Backend>& backend_slot() {
  static std::unique_ptr<Backend> slot;
  return slot;
}

// Turns of the render lock the work jobs of a run get to finish before restart_run stops the thread.
constexpr int kRestartJobTurns = 64;
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 720;

void fill_sizes(KuvInitParams& p) {
  if (p.render_width <= 0 || p.render_height <= 0) {
    p.render_width = p.window_width > 0 ? p.window_width : kDefaultWidth;
    p.render_height = p.window_height > 0 ? p.window_height : kDefaultHeight;
  }
  if (p.window_width <= 0 || p.window_height <= 0) {
    p.window_width = p.render_width;
    p.window_height = p.render_height;
  }
}

// The window, or the headless run when asked for, when no display is there or no window opens.
bool start_backend(const KuvInitParams& params) {
  Options& o = options();
  if (!o.headless && !display_available()) o.headless = true;
  if (!o.headless) {
    backend_slot() = make_sdl_backend();
    if (backend_slot() && backend_slot()->start(params)) return true;
    log_line(0, "window: no window could be opened; running headless");
    backend_slot().reset();
    o.headless = true;
  }
  backend_slot() = make_headless_backend();
  return backend_slot()->start(params);
}

// Headless runs have a virtual clock, unless they are timed like a window.
bool virtual_clock() { return backend()->headless() && !options().window_timing; }

// The OS layer's copy inside this library logs through our log and knows the game folder.
void configure_os() {
  const Options& o = options();
  adv::os::Config config;
  config.game_folder = o.game_folder;
  config.headless = o.headless;
  config.answer = o.answer;
  config.time = o.time;
  adv::os::configure(config);
  adv::os::set_log_sink([](int level, const std::string& line) { log_line(level, line); });
  adv::os::set_elapsed_source([] { return static_cast<uint64_t>(clock_now_us() / 1000u); });
}

void take_screenshots(int64_t frame, const Framebuffer& fb) {
  const KuvInitParams& p = platform().params;
  for (const Screenshot& shot : options().screenshots) {
    if (shot.frame != frame) continue;
    if (fb.pixels && fb.width > 0 && fb.height > 0) {
      write_png(shot.file, fb.pixels, fb.width, fb.height);
    } else {
      // Nothing was composed: the screen is black.
      std::vector<uint32_t> black(static_cast<size_t>(p.render_width) * p.render_height, 0xFF000000u);
      write_png(shot.file, black.data(), p.render_width, p.render_height);
    }
  }
}

bool g_compose_every_frame = true;

bool screenshot_due(int64_t frame) {
  for (const Screenshot& shot : options().screenshots)
    if (shot.frame == frame) return true;
  return false;
}

// A frame whose picture did not change is not shown again (nothing is uploaded or presented),
// unless the window asks for it.
void present_if_changed(const Framebuffer& fb) {
  PlatformState& s = platform();
  const bool redraw = backend()->take_redraw();
  if (s.presented_once && fb.version == s.presented_version && !redraw) return;
  backend()->present(fb);
  s.presented_version = fb.version;
  s.presented_once = true;
  ++s.presents;
}

// One frame; false once the platform is to end.
void run_frame(int64_t frame) {
  PlatformState& s = platform();
  s.frame = frame;
  clock_begin_frame(frame);
  if (!backend()->pump_events(frame)) request_end();
  input_begin_frame(KuvtimeGetTime());
  run_window_jobs();
  frame_lock_enter();
  text_fields_advance();
  if (!end_requested()) tasks_run_frame();
  movie_advance(clock_now_us());
  const bool compose = g_compose_every_frame || !backend()->headless() || screenshot_due(frame);
  Framebuffer fb;
  if (compose) {
    fb = render_compose();
  } else {
    render_advance();
  }
  debug_views_frame(frame);
  frame_lock_leave();
  if (compose) present_if_changed(fb);
  take_screenshots(frame, fb);
  audio_advance(clock_now_us());
  if (virtual_clock()) give_work_thread_a_turn();
  backend()->pace(s.frame_rate);
}

// What a run begins with: the random seed, and the parameters it goes by with the frame rate and
// window mode they ask for.
void begin_state(const KuvInitParams& params) {
  random_seed(options().seed);
  PlatformState& s = platform();
  s.params = params;
  fill_sizes(s.params);
  s.frame_rate = s.params.frame_rate != 0 ? s.params.frame_rate : 60;
  s.window_mode = s.params.full_screen ? 1 : 0;
}

// The tasks' end: END ends them under the render lock and its answer is given. The work thread
// stops first, so that no job runs while the end callbacks free engine memory.
template <typename End>
bool end_tasks_by(End end) {
  threads_stop();
  end_callbacks_begin();
  KuvRenderLockEnter();
  const bool done = end();
  KuvRenderLockLeave();
  return done;
}

void end_tasks() {
  end_tasks_by([] {
    tasks_end_all();
    return true;
  });
}

// The rooms in the order KuvInit starts them (the backend and the work thread aside). With
// KEEP_FACES the text room keeps the system faces it opened (opening them is by far the slowest
// step of a start) and only goes back to its start state.
void start_rooms(const KuvInitParams& p, bool keep_faces) {
  clock_start(virtual_clock());
  clock_begin_frame(0);
  configure_os();
  files_start();
  render_start(p.render_width, p.render_height);
  if (keep_faces) {
    text_reset_state();
    KuvFontUnload();
    text_use_box_font(options().box_font);
  } else {
    text_start();
  }
  audio_start(backend()->headless());
}

// After the backend: the rooms, then the work thread; the platform runs.
void start_run(bool keep_faces) {
  start_rooms(platform().params, keep_faces);
  threads_start(virtual_clock());
  platform().running = true;
}

void stop_rooms_but_backend(bool keep_faces) {
  text_fields_stop();
  movie_stop();
  audio_stop();
  if (!keep_faces) text_stop();
  render_stop();
  files_stop();
}

void stop_rooms() {
  stop_rooms_but_backend(false);
  if (backend_slot()) backend_slot()->stop();
  backend_slot().reset();
}

// The lists of handles and the input state belong to one run.
void reset_run_lists() {
  lists_reset();
  input_reset();
}

void reset_state() {
  tasks_reset();
  reset_run_lists();
  platform() = PlatformState();
  options_reset();
  end_signals_restore();
  log_stop();
  debug_views_reset();
  file_dialog_reset();
}

}  // namespace

PlatformState& platform() {
  static PlatformState state;
  return state;
}

int64_t run_frames(int64_t count) {
  if (!platform().running) return 0;
  int64_t n = 0;
  for (; n < count && !end_requested(); ++n) run_frame(platform().frame + 1);
  return n;
}

bool restart_run(KuvHandle task) {
  PlatformState& s = platform();
  if (!s.running) return false;
  // The work jobs of the run finish first, in turns of the lock as during the frames: stopped
  // while one waits for the lock, the work thread would be parked there for good.
  for (int turn = 0; turn < kRestartJobTurns && work_pending(); ++turn) give_work_thread_a_turn();
  // The end callback ends as at the end of a run: a script it runs stops after a frame's worth.
  const bool live = end_tasks_by([task] { return task_restart(task); });
  end_signals_new_run();
  stop_rooms_but_backend(true);
  reset_run_lists();
  const KuvInitParams params = s.params;
  s = PlatformState();
  begin_state(params);
  cancel_end();
  start_run(true);
  return live;
}

void set_compose_every_frame(bool on) { g_compose_every_frame = on; }

void compose_now() {
  KuvRenderLockEnter();
  render_compose();
  KuvRenderLockLeave();
}

Backend* backend() { return backend_slot().get(); }

}  // namespace kuv

extern "C" void KuvDefaultCreate(KuvInitParams* params) {
  if (!params) return;
  std::memset(params, 0, sizeof *params);
  params->class_name = "advrun";
  params->title = "advrun";
  params->frame_rate = 60;
  params->window_width = kuv::kDefaultWidth;
  params->window_height = kuv::kDefaultHeight;
  params->render_width = kuv::kDefaultWidth;
  params->render_height = kuv::kDefaultHeight;
  params->word_64 = params->word_68 = 0x5FF;
  params->flags = 0x09;
  int x = 0, y = 0;
  KuvWindowGetPosCenter(params->window_width, params->window_height, &x, &y);
  params->window_x = x;
  params->window_y = y;
}

extern "C" int KuvInit(KuvInitParams* params) {
  using namespace kuv;
  PlatformState& s = platform();
  if (s.running) {
    log_line(0, "KuvInit: the platform is running already");
    return 0;
  }
  if (!params) return 0;
  log_start();
  debug_views_reset();
  file_dialog_reset();
  begin_state(*params);
  // Before the window's library starts, so that it leaves the signals to us.
  end_signals_install();
  if (!start_backend(s.params)) {
    log_line(0, "KuvInit: the backend did not start");
    stop_rooms();
    reset_state();
    return 0;
  }
  start_run(false);
  if (s.params.title) KuvWindowSetTitle(s.params.title);
  KuvRenderLockEnter();
  const int started = s.params.start ? s.params.start() : 1;
  KuvRenderLockLeave();
  if (!started) {
    log_line(0, "KuvInit: the start function failed");
    KuvUninit();
    return 0;
  }
  return 1;
}

extern "C" int KuvRun(void) {
  using namespace kuv;
  if (!platform().running) return 0;
  for (int64_t frame = 1;; ++frame) {
    const int64_t limit = options().frames;
    if (limit >= 0 && frame > limit) request_end();
    if (end_requested()) break;
    run_frame(frame);
  }
  end_tasks();
  return 0;
}

// An end asked for while the platform is not running (engine code driven by a test without
// KuvInit) is dropped, so that it cannot end the next run before its first frame.
extern "C" void KuvEnd(void) {
  if (kuv::platform().running) kuv::request_end();
}

extern "C" void KuvUninit(void) {
  using namespace kuv;
  end_tasks();
  stop_rooms();
  reset_state();
}

extern "C" int KuvGetSystemParameters(KuvInitParams* params) {
  using namespace kuv;
  if (!params) return 0;
  PlatformState& s = platform();
  *params = s.params;
  params->full_screen = s.window_mode;
  params->frame_rate = s.frame_rate;
  if (backend() && s.window_mode == 0) {
    backend()->window_pos(&params->window_x, &params->window_y);
    backend()->window_size(&params->window_width, &params->window_height);
  }
  return 1;
}

extern "C" void KuvFrameRateSet(int rate) {
  kuv::platform().frame_rate = rate > 0 ? rate : -1;
}

extern "C" void KuvEndUpdate(int) {}

extern "C" void KuvSetPow(int value) { kuv::platform().pow = value; }
