/*
 * Runs tasks through whole headless platform runs and checks what their callbacks left in globals.
 * A start function creates the tasks, the frame loop then calls their steps, and the end callback
 * runs when a task goes away. The main task passes through three steps: first switches to
 * immediate_step within the same frame, which hands over to step for the following frames. Since
 * the results are global, each test resets them before its run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/platform_run.h"
#include "platform/task.h"

namespace {

struct Counts {
  int first = 0, steps = 0, ends = 0, immediate = 0, data_zero = 0;
  // 0 never matches, as steps is raised before the comparison; such a run ends by its frame limit.
  int end_after = 0;           // KuvEnd in the step at this count
  void* data = nullptr;
  void* data_from_thread = nullptr;
};
Counts g;

struct TaskData {
  int words[64];
};

void step(void* data) {
  ++g.steps;
  if (g.steps == g.end_after) KuvEnd();
  (void)data;
}
void end(void* data) {
  ++g.ends;
  EXPECT_EQ(data, g.data);
}
void immediate_step(void* data) {
  ++g.immediate;
  KuvTaskChangeNext(step);
  (void)data;
}
void first(void* data) {
  ++g.first;
  const auto* d = static_cast<TaskData*>(data);
  bool zero = true;
  // The task's data block must arrive zeroed, so all 64 words are checked before anything writes
  // to them.
  for (int w : d->words) zero = zero && w == 0;
  g.data_zero = zero;
  // Handle 0 stands for the task set in start, and another thread must get the same pointer. The
  // join makes the result ready before the test reads it.
  std::thread([] { g.data_from_thread = KuvTaskGetTaskData(0); }).join();
  KuvTaskChangeNextImm(immediate_step);
}

int start() {
  int ok = 0;
  const KuvHandle task = KuvTaskCreate(first, end, sizeof(TaskData), &ok, 1, 0, "StartFunc");
  if (!ok) return 0;
  KuvTaskSetTaskData(task);
  g.data = KuvTaskGetTaskData(task);
  // A mismatch returns 0, which makes KuvInit fail and so the test's run too.
  return g.data == KuvTaskGetTaskData(0);
}

TEST(Tasks, EndsWithKuvEndAndRunsTheEndCallbackOnce) {
  g = Counts{};
  g.end_after = 5;
  ASSERT_EQ(platform_test::run_headless({"--frames", "100"}, start), 1);
  EXPECT_EQ(g.first, 1);
  EXPECT_EQ(g.immediate, 1);  // ran in the first frame, right after the first step
  EXPECT_EQ(g.steps, 5);      // from the second frame on, up to the KuvEnd
  EXPECT_EQ(g.ends, 1);
  EXPECT_TRUE(g.data_zero);
  EXPECT_EQ(g.data_from_thread, g.data);
  EXPECT_EQ(KuvTaskGetTaskData(0), nullptr);  // gone with the task
}

TEST(Tasks, FramesLimitEndsTheRunAndASecondInitWorks) {
  for (int round = 0; round < 2; ++round) {
    g = Counts{};
    ASSERT_EQ(platform_test::run_headless({"--frames", "3"}, start), 1) << round;
    EXPECT_EQ(g.first, 1);
    // Frame 1 goes to first and immediate_step, leaving frames 2 and 3 for step.
    EXPECT_EQ(g.steps, 2);
    EXPECT_EQ(g.ends, 1);
  }
}

int failing_start() { return 0; }

TEST(Tasks, FailingStartFunctionFailsInit) {
  EXPECT_EQ(platform_test::run_headless({"--frames", "3"}, failing_start), 0);
  // The platform is down again: a normal run still works.
  g = Counts{};
  EXPECT_EQ(platform_test::run_headless({"--frames", "2"}, start), 1);
  EXPECT_EQ(g.ends, 1);
}

// Tasks run by level, then in creation order; a freed task ends at once and never steps again.
std::string g_order;
KuvHandle g_other = 0;
int g_other_ends = 0;
void step_a(void*) { g_order += "a"; }
void step_b(void*) {
  g_order += "b";
  // Frame 1 leaves "abc"; b makes it 5 long in frame 2 and 8 in frame 3, so c is freed there
  // before its third turn.
  if (g_order.size() >= 6 && g_other) {
    EXPECT_EQ(KuvTaskFree(g_other), 1);
    // The handle is dead after the first free, so a second one reports 0.
    EXPECT_EQ(KuvTaskFree(g_other), 0);
    g_other = 0;
  }
}
void step_c(void*) { g_order += "c"; }
void end_c(void*) { ++g_other_ends; }
int start_three() {
  int ok = 0;
  // Created before a but run after it, because its level is 2 and that of a is 1.
  KuvTaskCreate(step_b, nullptr, 4, &ok, 2, 0, "b");
  KuvTaskCreate(step_a, nullptr, 4, &ok, 1, 0, "a");
  g_other = KuvTaskCreate(step_c, end_c, 4, &ok, 2, 0, "c");
  return ok;
}

TEST(Tasks, LevelOrderAndFree) {
  g_order.clear();
  g_other_ends = 0;
  ASSERT_EQ(platform_test::run_headless({"--frames", "3"}, start_three), 1);
  EXPECT_EQ(g_order, "abcabca" "b");
  // The free already ran end_c; the shutdown must not run it again.
  EXPECT_EQ(g_other_ends, 1);
}

TEST(Tasks, CallsOutsideAnyTaskFail) {
  EXPECT_EQ(KuvTaskChangeNext(step), 0);
  EXPECT_EQ(KuvTaskChangeNextImm(step), 0);
  EXPECT_EQ(KuvTaskFree(0), 0);
  // A made-up handle is refused just like 0.
  EXPECT_EQ(KuvTaskFree(0x12345678), 0);
  EXPECT_EQ(KuvTaskGetTaskData(0x12345678), nullptr);
  EXPECT_EQ(KuvTaskSetTaskData(0), 0);
}

}  // namespace
