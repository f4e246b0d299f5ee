// Idle frames in a window: a still 1280 x 720 screen (a background picture and a message box)
// shown for 120 frames at 60 frames a second, counting the frames presented and the processor
// time the whole process takes (all its threads), beside the same screen with one sprite moving
// every frame (every frame presented) in the same run; then the demo game in a window, idling at
// its title for 10 seconds (child advruns, their processor time from the system's accounting).
// Needs a display: run it as  xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench_idle
// (software OpenGL there).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kuv/core/platform_state.h"
#include "platform/all.h"

namespace {

constexpr int kFrames = 120;

double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Window {
  bool moving = false;
  int frame = 0;
  KuvHandle mover = 0;
  double cpu0 = 0, wall0 = 0, cpu = 0, wall = 0;
  uint64_t presents0 = 0, presents = 0;
};
Window g_window;

void Step(void*) {
  Window& w = g_window;
  ++w.frame;
  if (w.frame == 1) {
    KuvHandle back = KuvSpriteCreate(0, 1280, 720, 100);
    int32_t pitch = 0, lines = 0;
    uint32_t* px = KuvSpriteLock(back, &pitch, &lines);
    for (int i = 0; i < pitch * lines; ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    KuvSpriteUnlock(back);
    KuvSpriteViewCtrl(back, 1);
    KuvHandle box = KuvSpriteCreate(0, 1000, 160, 50);
    KuvSpritePaint(box, nullptr, 0xC0203040u);
    KuvSpriteSetPos(box, 140, 540, 0);
    KuvSpriteViewCtrl(box, 1);
    w.mover = KuvSpriteCreate(0, 64, 64, 10);
    KuvSpritePaint(w.mover, nullptr, 0xFFFFFFFFu);
    KuvSpriteViewCtrl(w.mover, 1);
  }
  if (w.moving) KuvSpriteSetPos(w.mover, static_cast<float>(w.frame % 600), 100, 0);
  if (w.frame == 2) {
    w.cpu0 = CpuSeconds(RUSAGE_SELF);
    w.wall0 = WallSeconds();
    w.presents0 = kuv::platform().presents;
  }
  if (w.frame == 2 + kFrames) {
    w.cpu = CpuSeconds(RUSAGE_SELF) - w.cpu0;
    w.wall = WallSeconds() - w.wall0;
    w.presents = kuv::platform().presents - w.presents0;
    KuvEnd();
  }
}

int Start() {
  int ok = 0;
  KuvTaskCreate(Step, nullptr, 4, &ok, 1, 0, "idle");
  return ok;
}

bool RunWindow(bool moving, Window* out) {
  g_window = Window{};
  g_window.moving = moving;
  const char* argv[] = {"bench_idle", "--frames", "200"};
  if (KuvSetCommandLine(3, argv) != 0) return false;
  KuvInitParams params;
  KuvDefaultCreate(&params);
  params.start = Start;
  if (!KuvInit(&params)) return false;
  const bool window = KuvGetWindowHandle() != nullptr;
  KuvRun();
  KuvUninit();
  *out = g_window;
  return window && out->wall > 0;
}

struct Usage {
  double cpu = -1, wall = 0;
};

// The demo in a window for FRAMES frames: the processor and wall time of the child advrun.
Usage Demo(int frame_count) {
  const std::string advrun = std::string(ADV_BINARY_DIR) + "/advrun";
  const std::string game = std::string(ADV_BINARY_DIR) + "/games/demo/game";
  const std::string frames = std::to_string(frame_count);
  const double start = WallSeconds();
  const pid_t child = fork();
  if (child == 0) {
    execl(advrun.c_str(), advrun.c_str(), "--frames", frames.c_str(), "--log-level", "0", game.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage u{};
  if (child < 0 || wait4(child, &status, 0, &u) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return {};
  return {u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6,
          WallSeconds() - start};
}

}  // namespace

int main() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::printf("bench_idle: no display; run it under xvfb-run (see the head of bench/idle.cpp)\n");
    return 0;
  }
  Window idle, moving;
  if (!RunWindow(false, &idle) || !RunWindow(true, &moving)) {
    std::printf("bench_idle: no window could be opened\n");
    return 1;
  }
  std::printf("a 1280x720 window, %d frames at 60 a second (processor time of the whole process):\n", kFrames);
  std::printf("  %-34s %9s %14s %14s\n", "", "presents", "cpu ms/frame", "share of a core");
  std::printf("  %-34s %9llu %14.3f %13.1f %%\n", "still screen", static_cast<unsigned long long>(idle.presents),
              idle.cpu * 1e3 / kFrames, 100 * idle.cpu / idle.wall);
  std::printf("  %-34s %9llu %14.3f %13.1f %%\n", "one sprite moving (reference)",
              static_cast<unsigned long long>(moving.presents), moving.cpu * 1e3 / kFrames, 100 * moving.cpu / moving.wall);
  // Two runs of different lengths: the difference is what the idle frames cost, without start-up.
  const Usage short_run = Demo(120), long_run = Demo(120 + 600);
  if (short_run.cpu >= 0 && long_run.cpu >= 0 && long_run.wall > short_run.wall)
    std::printf("the demo idling at its title in a window (600 frames more than a run of 120): %.1f %% of a core "
                "(goal under 5 %%; start-up and 120 frames: %.2f s of processor time)\n",
                100 * (long_run.cpu - short_run.cpu) / (long_run.wall - short_run.wall), short_run.cpu);
  else
    std::printf("the demo could not be run (%s/advrun)\n", ADV_BINARY_DIR);
  return 0;
}
