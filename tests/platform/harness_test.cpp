// One running platform for many short runs: frames on demand, and a restart between runs that
// ends the task, starts every room afresh and begins the task again from its first step.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>

#include "kuv/core/harness.h"
#include "kuv/core/options.h"
#include "platform/all.h"

namespace {

struct Data {
  int steps;
  int marks[15];
};

struct Seen {
  int firsts = 0, ends = 0, steps_at_end = -1;
  bool zero_at_first = false;
} g;

void Step(void* data) {
  auto* d = static_cast<Data*>(data);
  ++d->steps;
  d->marks[3] = 7;
}

void First(void* data) {
  auto* d = static_cast<Data*>(data);
  ++g.firsts;
  g.zero_at_first = d->steps == 0 && d->marks[3] == 0;
  KuvTaskChangeNext(Step);
}

void End(void* data) {
  ++g.ends;
  g.steps_at_end = static_cast<Data*>(data)->steps;
}

KuvHandle g_task = 0;

int Start() {
  int ok = 0;
  g_task = KuvTaskCreate(First, End, sizeof(Data), &ok, 1, 0, "harness");
  return ok;
}

class Harness : public ::testing::Test {
 protected:
  void SetUp() override {
    g = Seen{};
    kuv::options() = kuv::Options();
    kuv::options().headless = true;
    KuvInitParams params;
    KuvDefaultCreate(&params);
    params.render_width = params.window_width = 64;
    params.render_height = params.window_height = 48;
    params.start = Start;
    ASSERT_EQ(KuvInit(&params), 1);
  }
  void TearDown() override {
    kuv::set_compose_every_frame(true);
    KuvUninit();
  }
};

TEST_F(Harness, ARestartEndsTheTaskAndBeginsItAgainOnFreshRooms) {
  EXPECT_EQ(kuv::run_frames(4), 4);
  EXPECT_EQ(g.firsts, 1);
  const KuvHandle sprite = KuvSpriteCreate(0, 8, 8, 1);
  ASSERT_NE(sprite, 0u);
  KuvEnd();
  EXPECT_EQ(kuv::run_frames(3), 0);  // an end asked for stops the frames

  ASSERT_TRUE(kuv::restart_run(g_task));
  EXPECT_EQ(g.ends, 1);
  EXPECT_EQ(g.steps_at_end, 3);  // the first frame ran the first step, the next three the step
  EXPECT_EQ(KuvSpriteGetWidth(sprite), 0);  // the sprites of the last run are gone
  EXPECT_EQ(kuv::run_frames(2), 2);  // the end asked for is forgotten
  EXPECT_EQ(g.firsts, 2);
  EXPECT_TRUE(g.zero_at_first);
  EXPECT_EQ(KuvtimeGetTime(), 16u);  // the clock began again: frame 2 starts at 1/60 s
  EXPECT_FALSE(kuv::restart_run(0));
}

// The signal handlers stay through a restart, and the next run counts its signals afresh: two
// per run only ask for the end (the third of one run ends the process).
TEST_F(Harness, SignalsEndTheRunAfterARestartAndAreCountedAfresh) {
  ASSERT_EQ(kuv::run_frames(1), 1);
  for (int run = 0; run < 2; ++run) {
    raise(SIGTERM);
    raise(SIGHUP);
    EXPECT_EQ(kuv::run_frames(1), 0) << run;
    ASSERT_TRUE(kuv::restart_run(g_task));
    EXPECT_EQ(kuv::run_frames(1), 1) << run;
  }
}

// A work job that needs the render lock when the run ends still gets it and finishes: stopped
// while it waits, the work thread would be parked in the lock for good, one more with every run.
std::atomic<int> g_job_done{0};

void LockingJob(void*) {
  KuvRenderLockEnter();
  g_job_done.store(1);
  KuvRenderLockLeave();
}

TEST_F(Harness, ARestartLetsTheWorkJobsOfTheRunFinish) {
  ASSERT_EQ(kuv::run_frames(1), 1);
  g_job_done.store(0);
  KuvRenderLockEnter();  // as a task step holds it: the job waits for a turn
  ASSERT_EQ(KuvAttachWorkProcess(LockingJob, nullptr, 0), 1);
  KuvRenderLockLeave();
  ASSERT_TRUE(kuv::restart_run(g_task));
  EXPECT_EQ(g_job_done.load(), 1);
  EXPECT_EQ(kuv::run_frames(1), 1);
}

TEST_F(Harness, UncomposedFramesStillEndTheirTransitions) {
  kuv::set_compose_every_frame(false);
  ASSERT_EQ(kuv::run_frames(1), 1);
  KuvEffectEnable(1);
  ASSERT_EQ(KuvEffectEx(0, 100, 0, 0), 1);
  EXPECT_EQ(KuvEffectIs(), 1);
  kuv::run_frames(12);  // 200 ms
  EXPECT_EQ(KuvEffectIs(), 0);
  const KuvHandle old_sprite = KuvSpriteCreate(0, 4, 4, 1), new_sprite = KuvSpriteCreate(0, 4, 4, 1);
  const KuvHandle transition = KuvSpriteCreateTransitionHandle();
  ASSERT_EQ(KuvSpriteSetTransition(0, new_sprite, old_sprite, 0, KuvtimeGetTime(), 50, transition), 1);
  kuv::run_frames(6);
  EXPECT_EQ(KuvSpriteGetTransitionState(transition), KUV_TRANSITION_DONE);
  kuv::compose_now();
}

}  // namespace
