// The work thread and the render lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/platform_run.h"
#include "platform/render.h"
#include "platform/task.h"
#include "platform/thread.h"

namespace {

// Shared between the frame thread's callbacks and the work job; the render lock orders them.
struct Shared {
  std::atomic<int> in_callback{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> job_steps{0};
  std::atomic<bool> job_on_work_thread{false};
  std::atomic<bool> main_is_work_thread{true};
  std::atomic<bool> stop_job{false};
  std::atomic<int> window_job_on_main{0};
  std::atomic<bool> ended_while_job_ran{false};
  std::atomic<bool> job_running{false};
  int frames = 0;
};
Shared* g = nullptr;
std::thread::id g_main;

void window_job(void*) {
  if (std::this_thread::get_id() == g_main) ++g->window_job_on_main;
}

// Runs instruction by instruction under the render lock until told to stop.
void work_job(void*) {
  g->job_running = true;
  g->job_on_work_thread = KuvIsWorkThreadId() == 1;
  KuvAttachProcess(window_job, nullptr);
  while (!g->stop_job) {
    KuvRenderLockEnter();
    KuvRenderLockEnter();  // nests
    if (g->in_callback) ++g->overlaps;
    ++g->job_steps;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    KuvRenderLockLeave();
    // A loader leaves the lock around a file load and takes it back.
    KuvRenderLockLeave();
    KuvRenderLockLeave();  // one more than held: no effect
    KuvRenderLockEnter();
    KuvRenderLockLeave();
  }
  g->job_running = false;
}

void step(void*) {
  g->in_callback = 1;
  g->main_is_work_thread = KuvIsWorkThreadId() == 1;
  std::this_thread::sleep_for(std::chrono::microseconds(200));
  if (++g->frames == 1) {
    EXPECT_EQ(KuvAttachWorkProcess(work_job, nullptr), 1);
  }
  // Let the job make progress, then end the run while it still loops.
  if (g->frames > 5 && g->job_steps > 20) {
    g->ended_while_job_ran = g->job_running.load();
    KuvEnd();
  }
  g->in_callback = 0;
}

void end(void*) {
  // The job is stopped or parked: it takes no more steps after the end callbacks start.
  const int steps = g->job_steps;
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(g->job_steps, steps);
}

int start() {
  int ok = 0;
  KuvTaskCreate(step, end, 4, &ok, 1, 0, "StartFunc");
  return ok;
}

TEST(WorkThread, JobRunsUnderTheRenderLockAndEndingStopsIt) {
  Shared shared;
  g = &shared;
  g_main = std::this_thread::get_id();
  ASSERT_EQ(platform_test::run_headless({"--frames", "100000"}, start), 1);
  EXPECT_TRUE(shared.job_on_work_thread);
  EXPECT_FALSE(shared.main_is_work_thread);
  EXPECT_EQ(shared.overlaps, 0);
  EXPECT_GT(shared.job_steps, 20);
  EXPECT_EQ(shared.window_job_on_main, 1);
  EXPECT_TRUE(shared.ended_while_job_ran);
  EXPECT_LT(shared.frames, 100000);
  g = nullptr;
}

int g_order[3];
int g_done = 0;
void ordered_job(void* arg) { g_order[g_done++] = *static_cast<int*>(arg); }
int g_args[3] = {1, 2, 3};
int g_waits = 0;
void queue_step(void*) {
  if (g_waits++ == 0)
    for (int& a : g_args) KuvAttachWorkProcess(ordered_job, &a, 0);
  // A main-thread wait for the work thread leaves the render lock around each sleep.
  while (g_done < 3) {
    KuvRenderLockLeave();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    KuvRenderLockEnter();
  }
  KuvEnd();
}
int queue_start() {
  int ok = 0;
  KuvTaskCreate(queue_step, nullptr, 4, &ok, 1, 0, "StartFunc");
  return ok;
}

TEST(WorkThread, JobsRunOneAtATimeInOrder) {
  g_done = 0;
  g_waits = 0;
  ASSERT_EQ(platform_test::run_headless({"--frames", "10"}, queue_start), 1);
  EXPECT_EQ(g_order[0], 1);
  EXPECT_EQ(g_order[1], 2);
  EXPECT_EQ(g_order[2], 3);
}

TEST(WorkThread, NoJobsWithoutThePlatformAndAttachProcessRunsAtOnce) {
  int value = 0;
  EXPECT_EQ(KuvAttachWorkProcess(ordered_job, &value, 0), 0);
  EXPECT_EQ(KuvIsWorkThreadId(), 0);
  static int ran = 0;
  ran = 0;
  KuvAttachProcess([](void*) { ++ran; }, nullptr);
  EXPECT_EQ(ran, 1);
}

}  // namespace
