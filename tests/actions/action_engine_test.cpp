// The per-frame step of the action sets: entry timing, run modes, ending, stop flag, reserve,
// push and pop.
#include "action_fixture.h"

namespace actions_test {
namespace {

class ActionEngine : public ActionTest {};

TEST_F(ActionEngine, StraightMovesByTruncatedHalfAndEndsExact) {
  AdvImage* image = LayerImage(0);
  Cmd("action_straight", {0, 0, 10, -10, 0, 100});
  Cmd("action_run", {-1, 1000});
  ASSERT_EQ(Set(0).active, 1u);
  Step(0);  // the entry starts; its progress counts from here
  Step(50);
  EXPECT_EQ(image->frame.posA[0], 5);
  EXPECT_EQ(image->frame.posA[1], -5);
  EXPECT_FLOAT_EQ(image->frame.fposA[0], 5.25f);
  Step(100);
  EXPECT_EQ(image->action.x, 10);
  EXPECT_EQ(image->action.y, -10);
  EXPECT_EQ(image->frame.posA[0], 0);
  Step(1000);  // run time over: committed and cleared
  EXPECT_EQ(Set(0).active, 0u);
  EXPECT_EQ(image->t.pos[0], 10);
  EXPECT_EQ(image->t.pos[1], -10);
  EXPECT_EQ(image->action.x, 0);
}

TEST_F(ActionEngine, ZeroLengthEntriesTakeEffectInTheFirstStep) {
  AdvImage* image = LayerImage(0);
  Cmd("action_straight", {0, 0, 1, 0, 0, 0});
  Cmd("action_straight", {0, 0, 2, 0, 0, 0});
  Cmd("action_straight", {0, 0, 100, 0, 0, 500});
  Cmd("action_run", {-1, 2000});
  Step(0);
  EXPECT_EQ(image->action.x, 3);
  EXPECT_EQ(Set(0).states[0].entry, 2);
  EXPECT_EQ(Set(0).states[0].started, 1u);
  EXPECT_EQ(Set(0).states[0].endTime, 500);
  Step(450);
  EXPECT_EQ(image->action.x, 3);
  Step(500);
  EXPECT_EQ(image->action.x, 103);
  EXPECT_EQ(Set(0).states[0].entry, 3);
}

TEST_F(ActionEngine, LateStepEndsOnScheduleNotOnArrival) {
  AdvImage* image = LayerImage(0);
  Cmd("action_straight", {0, 0, 10, 0, 0, 100});
  Cmd("action_straight", {0, 0, 20, 0, 0, 100});
  Cmd("action_run", {-1, 2000});
  Step(0);   // first entry starts
  Step(250);
  EXPECT_EQ(image->action.x, 10);              // first ended
  EXPECT_EQ(Set(0).states[0].entry, 1);
  EXPECT_EQ(Set(0).states[0].endTime, 200);    // second scheduled from the set's start
  Step(300);
  EXPECT_EQ(image->action.x, 30);
  EXPECT_EQ(Set(0).states[0].entry, 2);
}

TEST_F(ActionEngine, LoopCounts) {
  struct Case {
    int32_t count;
    int cycles_until_end;  // -1: never within the cycles tried
  } cases[] = {{3, 3}, {1, 1}, {-1, -1}, {0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    AdvActionRelease(ctx());
    At(0);
    LayerImage(0);
    Cmd("action_straight", {0, 0, 1, 0, 0, 100});
    Cmd("action_loop_run", {-1, c.count});
    int ended_at = -1;
    int ms = 0;
    for (int cycle = 1; cycle <= 6 && ended_at < 0; ++cycle) {
      Step(ms);        // the cycle's entry starts
      ms += 100;
      Step(ms);        // and ends: the cycle is complete
      if (!Set(0).active) {
        ended_at = cycle;
      } else if (c.count == -1) {
        EXPECT_EQ(Set(0).cycleDone, 1u);
      }
    }
    EXPECT_EQ(ended_at, c.cycles_until_end);
    if (c.count == 0) {
      EXPECT_EQ(Set(0).runTime, -1);  // the count ran past 0 into endless
    }
  }
}

TEST_F(ActionEngine, CycleDoneLastsUntilTheNextStep) {
  LayerImage(0);
  Cmd("action_wait", {0, 100});
  Cmd("action_loop_run", {-1, -1});
  Step(0);
  Step(100);
  EXPECT_EQ(Set(0).cycleDone, 1u);
  Step(150);
  EXPECT_EQ(Set(0).cycleDone, 0u);
}

TEST_F(ActionEngine, StopFlagKeepsImagesWhereTheyAre) {
  struct Case {
    int32_t stop;
    int32_t x;  // image x after action_clear at 50 ms of a 100 ms move by 10 and a later move by 5
  } cases[] = {{0, 15}, {1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop);
    AdvActionRelease(ctx());
    At(0);
    AdvImage* image = LayerImage(0);
    Cmd("action_straight", {0, 0, 10, 0, 0, 100});
    Cmd("action_straight", {0, 0, 5, 0, 0, 100});
    Cmd("set_action_stop", {-1, c.stop});
    Cmd("action_run", {-1, 1000});
    Step(0);
    At(50);
    Cmd("action_clear", {-1});
    EXPECT_EQ(image->t.pos[0], c.x);
    EXPECT_EQ(Set(0).active, 0u);
    EXPECT_EQ(ctx()->actions.stop[0], 0u);  // cleared with the set
  }
}

TEST_F(ActionEngine, ClearOfAnIdleSetDropsItsEntries) {
  AdvImage* image = LayerImage(0);
  Cmd("action_straight", {0, 0, 10, 0, 0, 100});
  Cmd("action_clear", {-1});
  EXPECT_EQ(Set(0).lines[0].count, 0);
  EXPECT_EQ(image->t.pos[0], 0);
}

TEST_F(ActionEngine, ClearReserveEndsOnlyMarkedSets) {
  AdvImage* image = LayerImage(0);
  Cmd("action_straight", {0, 0, 10, 0, 0, 100});
  Cmd("action_run", {-1, 1000});
  Cmd("set_active_action", {1});
  Cmd("action_straight", {0, 0, 0, 7, 0, 100});
  Cmd("action_run", {-1, 1000});
  Cmd("set_action_clear", {1});
  Step(0);
  AdvActionClearReserve(ctx());
  EXPECT_EQ(Set(0).active, 1u);
  EXPECT_EQ(Set(1).active, 0u);
  EXPECT_EQ(ctx()->actions.clearReserve[1], 0u);
  EXPECT_EQ(image->t.pos[1], 7);
  AdvActionClearActive(ctx());  // the active set is 1, already clear
  EXPECT_EQ(Set(0).active, 1u);
}

TEST_F(ActionEngine, AStartWithoutItsLayerWaitsAndRetries) {
  Cmd("action_graph_show", {0, 5, 0});
  Cmd("action_straight", {0, 0, 1, 0, 0, 0});
  Cmd("action_run", {-1, 5000});
  for (int ms = 0; ms <= 200; ms += 50) Step(ms);
  EXPECT_EQ(Set(0).states[0].entry, 0);
  EXPECT_EQ(Set(0).states[0].started, 0u);
  AdvImage* image = LayerImage(5);
  KuvSpriteViewCtrl(image->hSprite, 0);
  Step(250);
  EXPECT_TRUE(Shown(image->hSprite));
  EXPECT_EQ(Set(0).states[0].entry, 2);
}

TEST_F(ActionEngine, SyncRunWithTimeZeroEndsInTheCommand) {
  AdvImage* image = LayerImage(0);
  const int32_t depth = ctx()->vm.depth;
  Cmd("action_rotate", {0, 0, 90, 0, 0, 500});
  Cmd("action_sync_run", {-1, 0});
  EXPECT_EQ(Set(0).active, 0u);
  EXPECT_EQ(image->t.rotation[0], 90);
  EXPECT_EQ(ctx()->vm.depth, depth);  // its script point was pushed and popped again
  EXPECT_EQ(ctx()->vm.yield, 1);
  EXPECT_EQ(AdvActionSyncRunning(ctx()), 0);
}

TEST_F(ActionEngine, SyncRunHoldsUntilItsTimeAndPopsItsPoint) {
  LayerImage(0);
  const int32_t depth = ctx()->vm.depth;
  Cmd("action_wait", {0, 100});
  Cmd("action_sync_run", {-1, 200});
  EXPECT_EQ(AdvActionSyncRunning(ctx()), 1);
  EXPECT_EQ(ctx()->vm.depth, depth + 1);
  Step(100);
  EXPECT_EQ(AdvActionSyncRunning(ctx()), 1);
  Step(200);
  EXPECT_EQ(AdvActionSyncRunning(ctx()), 0);
  EXPECT_EQ(ctx()->vm.depth, depth);
}

TEST_F(ActionEngine, RunEndsAtOnceWithEffectsOff) {
  AdvImage* image = LayerImage(0);
  KuvEffectEnable(0);
  Cmd("action_straight", {0, 0, 4, 0, 0, 100});
  Cmd("action_run", {-1, 1000});
  EXPECT_EQ(Set(0).active, 0u);
  EXPECT_EQ(image->t.pos[0], 4);
  Cmd("action_straight", {0, 0, 4, 0, 0, 100});
  Cmd("action_loop_run", {-1, 2});  // loop runs never end at once
  EXPECT_EQ(Set(0).active, 1u);
}

TEST_F(ActionEngine, PushAndPop) {
  AdvImage* image = LayerImage(0);
  Cmd("action_pop", {});  // nothing held
  EXPECT_EQ(ctx()->actions.held, nullptr);
  Cmd("action_push", {});  // the active set is idle
  EXPECT_EQ(ctx()->actions.held, nullptr);

  Cmd("action_straight", {0, 0, 10, 0, 0, 100});
  Cmd("action_run", {-1, 1000});
  Step(0);
  Cmd("action_push", {});
  EXPECT_EQ(last_return_, 1);
  ASSERT_NE(ctx()->actions.held, nullptr);
  EXPECT_EQ(Set(0).active, 0u);
  Step(300);  // the held set does not step
  EXPECT_EQ(image->action.x, 0);
  Cmd("action_straight", {0, 0, 0, 3, 0, 0});  // fills slot 0 again; pop applies it at once
  Cmd("action_pop", {});
  EXPECT_EQ(ctx()->actions.held, nullptr);
  EXPECT_EQ(image->t.pos[1], 3);
  EXPECT_EQ(Set(0).active, 1u);
  Step(350);  // its time passed while held: the move ends at its end value
  EXPECT_EQ(image->action.x, 10);
}

TEST_F(ActionEngine, SecondPushOfTheSameSlotEndsTheHeldSetAndKeepsTheNewOne) {
  AdvImage* image = LayerImage(0);
  Cmd("action_straight", {0, 0, 10, 0, 0, 100});
  Cmd("action_run", {-1, 1000});
  Cmd("action_push", {});
  Cmd("action_straight", {0, 0, 0, 5, 0, 100});
  Cmd("action_run", {-1, 1000});
  Cmd("action_push", {});
  EXPECT_EQ(image->t.pos[0], 10);  // the first held set was ended in its slot
  ASSERT_NE(ctx()->actions.held, nullptr);
  EXPECT_EQ(ctx()->actions.held->lines[0].entries[0].p[1], 5);
  Cmd("action_pop", {});
  Cmd("action_clear", {-1});
  EXPECT_EQ(image->t.pos[1], 5);
}

TEST_F(ActionEngine, ReleaseEndsEverySetAndZeroesTheSystem) {
  AdvImage* image = LayerImage(0);
  Cmd("set_active_action", {4});
  Cmd("action_straight", {0, 0, 6, 0, 0, 100});
  Cmd("action_run", {-1, 1000});
  Cmd("action_push", {});
  Cmd("action_straight", {0, 0, 1, 0, 0, 100});
  AdvActionRelease(ctx());
  EXPECT_EQ(image->t.pos[0], 1);  // the idle set's entries applied; the held copy was dropped
  EXPECT_EQ(ctx()->actions.lActiveSet, 0);
  EXPECT_EQ(ctx()->actions.held, nullptr);
}

}  // namespace
}  // namespace actions_test
