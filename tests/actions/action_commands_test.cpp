// Group 0x11: the entry family's checks and stored values, and the set commands' checks.
#include "action_fixture.h"

namespace actions_test {
namespace {

// The tests of this class never call Step, so they check what the commands themselves leave
// behind.
class ActionCommands : public ActionTest {};

// Lines run from 0 to 59, so 60 and -1 are the nearest refused numbers. The last line is then
// filled to exactly 120 entries without a log line, and one more entry is refused with the count
// unchanged.
TEST_F(ActionCommands, LineAndSectionLimits) {
  Cmd("action_straight", {60, 0, 1, 2, 3, 100});
  EXPECT_TRUE(machine().log().has("action line over [60]"));
  Cmd("action_straight", {-1, 0, 1, 2, 3, 100});
  EXPECT_TRUE(machine().log().has("action line over [-1]"));
  for (int i = 0; i < ADV_ACTION_SETS; ++i) EXPECT_EQ(Set(i).lines[59].count, 0);
  for (int i = 0; i < ADV_ACTION_ENTRIES; ++i) Cmd("action_wait", {59, 10});
  EXPECT_EQ(Set(0).lines[59].count, 120);
  EXPECT_FALSE(machine().log().has("action section over"));
  Cmd("action_wait", {59, 10});
  EXPECT_EQ(Set(0).lines[59].count, 120);
  EXPECT_TRUE(machine().log().has("action section over [120]"));
}

// The handler checks the line before it pops the rest: of six values pushed, the line alone is
// taken and five stay. Popping all the arguments first would leave 0.
TEST_F(ActionCommands, RejectedLineLeavesTheRestOnTheStack) {
  AdvContext* c = ctx();
  c->stackDepth = 0;
  for (int32_t v : {100, 3, 2, 1, 0, 60}) AdvStackPush(c, v);  // line 60 popped first
  AdvCommandFind(AdvCommandFindByName("action_straight")->code)(c);
  EXPECT_EQ(c->stackDepth, 5);
}

// Each row gives a command's arguments and the entry they must become. A small target number is
// stored plus 16 by commands such as action_shake (5 gives 21), while action_se and
// action_graph_show keep it as given. The duration is usually the last argument, but the circles
// have one more after it, and action_straight_decele adds its two times: 30 + 50 = 80. The two
// circles differ in their kind and in a tenth parameter, 1 or 0, which is not among the arguments.
TEST_F(ActionCommands, StoredEntries) {
  struct Case {
    const char* command;
    std::initializer_list<int32_t> args;  // after the line
    int32_t target, kind, duration;
    std::vector<int32_t> p;                // leading parameters
  } cases[] = {
      {"action_straight", {0x00000002, 1, 2, 3, 40}, 18, 0, 40, {1, 2, 3}},
      {"action_movepos", {0x01000003, 4, 3, 40}, 3, 6, 40, {4, 3}},
      {"action_shake", {5, 2, 20, 40}, 21, 1, 40, {2, 20}},
      {"action_fade", {0x02100001, -128, 40}, 144 + 128 + 1, 2, 40, {-128}},
      {"action_wait", {40}, 0, 3, 40, {}},
      {"action_se", {7, 1, 1, 40}, 7, 9, 40, {1, 1}},
      {"action_shake2", {0x0F000000, 1, 5, 100, 40}, -1, 10, 40, {1, 5, 100}},
      {"action_scale_ex", {0, 3, 50, 40}, 16, 13, 40, {3, 50}},
      {"action_rotate_ex", {0, 3, 1, 2, 3, 40}, 16, 14, 40, {3, 1, 2, 3}},
      {"action_move_rect", {0, 1, 2, 3, 4, 5, 40}, 16, 16, 40, {1, 2, 3, 4, 5}},
      {"action_circle", {0, 1, 2, 3, 4, 5, 6, 7, 8, 40, 9}, 16, 18, 40, {1, 2, 3, 4, 5, 6, 7, 8, 9, 1}},
      {"action_circle2", {0, 1, 2, 3, 4, 5, 6, 7, 8, 40, 9}, 16, 19, 40, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}},
      {"action_set_mask", {0x01000001, 0x01000002, 0x01000003, 40}, 0x01000001, 20, 40, {0x01000002, 0x01000003}},
      {"action_set_mask2", {1, 2, 3, 40}, 1, 21, 40, {2, 3}},
      {"action_graph_show", {200, 40}, 200, 22, 40, {}},
      {"action_graph_hide", {5, 40}, 5, 23, 40, {}},
      {"action_set_alpha", {0x01000001, 128, 40}, 0x01000001, 24, 40, {128}},
      {"action_straight_decele", {0, 1, 2, 3, 30, 4, 5, 6, 50}, 16, 25, 80, {1, 2, 3, 30, 4, 5, 6, 50}},
      {"action_ease_move", {0, 1, 2, 3, 17, 60}, 16, 26, 60, {1, 2, 3, 17, 60}},
      {"action_fade_ex", {0, -50, 40, 40}, 16, 27, 40, {-50, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    AdvActionRelease(ctx());
    std::vector<int32_t> args = {4};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const AdvCommandInfo* info = AdvCommandFindByName(c.command);
    ASSERT_NE(info, nullptr);
    AdvContext* x = ctx();
    x->stackDepth = 0;
    // Pushed from last to first, so that the line, put in front of the row's arguments, is popped
    // first.
    for (auto it = args.rbegin(); it != args.rend(); ++it) AdvStackPush(x, *it);
    AdvCommandFind(info->code)(x);
    // An argument the command failed to pop would show here.
    EXPECT_EQ(x->stackDepth, 0);
    // A failed ASSERT leaves the whole test, so the rows after it are not run.
    ASSERT_EQ(Set(0).lines[4].count, 1);
    const AdvActionEntry& e = Set(0).lines[4].entries[0];
    EXPECT_EQ(e.target, c.target);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.duration, c.duration);
    // Compares just the parameters the row lists; an empty list checks none.
    for (size_t i = 0; i < c.p.size(); ++i) EXPECT_EQ(e.p[i], c.p[i]) << "p" << i + 1;
  }
}

// The bounds may come in either order and the upper one is excluded: 300 and 100 give 100 to 299,
// and 0 and 1 can give nothing but 0. Equal bounds and a negative bound give 0.
TEST_F(ActionCommands, WaitRandomRange) {
  struct Case {
    int32_t lo, hi;
    int32_t min, max;  // of the duration
  } cases[] = {{300, 100, 100, 299}, {100, 300, 100, 299}, {200, 200, 0, 0}, {-5, 100, 0, 0}, {0, 1, 0, 0}};
  for (const Case& c : cases) {
    // The duration is random, so several draws are checked against the range rather than one
    // against a value.
    for (int k = 0; k < 20; ++k) {
      AdvActionRelease(ctx());
      Cmd("action_wait_random", {0, c.lo, c.hi});
      const int32_t d = Set(0).lines[0].entries[0].duration;
      EXPECT_GE(d, c.min) << c.lo << " " << c.hi;
      EXPECT_LE(d, c.max) << c.lo << " " << c.hi;
    }
  }
}

// A successful selection writes 0 to the result register. A refused one leaves the 55 set before
// the call, and set 3 stays selected, as the last line confirms.
TEST_F(ActionCommands, ActiveSetSelection) {
  EXPECT_EQ(Cmd("set_active_action", {3}), 0);
  EXPECT_EQ(Cmd("get_active_action", {}), 3);
  Cmd("action_wait", {0, 10});
  EXPECT_EQ(Set(3).lines[0].count, 1);
  EXPECT_EQ(Cmd("set_active_action", {-1}, 55), 55);  // refused, result untouched
  EXPECT_TRUE(machine().log().has("action count over [-1][old=3]"));
  EXPECT_EQ(Cmd("set_active_action", {16}, 55), 55);
  EXPECT_EQ(Cmd("get_active_action", {}), 3);
}

// Here -1 is no bad number, since these commands take it as the active set; the negative row
// therefore uses -2. A refused command still returns 1 from its handler.
TEST_F(ActionCommands, SetArgumentsAreChecked) {
  struct Case {
    const char* command;
    std::initializer_list<int32_t> args;
    const char* line;
  } cases[] = {
      {"action_run", {16, 100}, "action_run count over [16]"},
      {"action_sync_run", {-2, 100}, "action_sync_run count over [-2]"},
      {"action_loop_run", {99, 1}, "action_loop_run count over [99]"},
      {"action_clear", {16}, "action_clear count over [16]"},
      {"action_sync_wait", {16}, "action_sync_wait count over [16]"},
      {"set_action_clear", {16}, "set_action_clear count over [16]"},
      {"set_action_stop", {16, 1}, "set_action_stop count over [16]"},
  };
  for (const Case& c : cases) {
    Cmd(c.command, c.args);
    EXPECT_EQ(last_return_, 1) << c.command;
    EXPECT_TRUE(machine().log().has(c.line)) << c.command;
  }
  // A refused number must not fall on some other set: none is started, stopped or marked for
  // clearing.
  for (int i = 0; i < ADV_ACTION_SETS; ++i) {
    EXPECT_EQ(Set(i).active, 0u);
    EXPECT_EQ(ctx()->actions.stop[i], 0u);
    EXPECT_EQ(ctx()->actions.clearReserve[i], 0u);
  }
  EXPECT_EQ(Cmd("is_action_run", {16}), 0);
  EXPECT_TRUE(machine().log().has("is_action_run [16]"));
}

TEST_F(ActionCommands, RunningAgainChangesNothing) {
  Cmd("action_wait", {0, 100});
  Cmd("action_run", {-1, 1000});
  const uint32_t start = Set(0).startTime;
  // The clock has to move before the second run, or an overwritten start time would look the same
  // as a kept one.
  At(200);
  Cmd("action_run", {-1, 50});
  EXPECT_EQ(Set(0).runTime, 1000);
  EXPECT_EQ(Set(0).startTime, start);
  EXPECT_EQ(Cmd("is_action_run", {-1}), 1);
  EXPECT_EQ(Cmd("is_action_run", {0}), 1);
  EXPECT_EQ(Cmd("is_action_run", {1}), 0);
}

// Layer 0 gets a fade and layer 1 a move, so the two answers differ although both entries belong
// to the same running set. Layer 2 has no entry at all.
TEST_F(ActionCommands, IsActionLayerCountsMovesOnly) {
  LayerImage(0);
  LayerImage(1);
  Cmd("action_fade", {0, 0, -100, 100});
  Cmd("action_straight", {1, 1, 5, 0, 0, 100});
  EXPECT_EQ(Cmd("is_action_layer", {1}), 0);  // not running yet
  Cmd("action_run", {-1, 1000});
  EXPECT_EQ(Cmd("is_action_layer", {0}), 0);  // only fades
  EXPECT_EQ(Cmd("is_action_layer", {1}), 1);
  EXPECT_EQ(Cmd("is_action_layer", {2}), 0);
}

TEST_F(ActionCommands, SyncWaitOutsideTheThreadOnlyYields) {
  Cmd("action_wait", {0, 100});
  Cmd("action_run", {-1, 1000});
  // Cleared by hand, so that the 1 below comes from action_sync_wait and not from an earlier
  // command.
  ctx()->vm.yield = 0;
  Cmd("action_sync_wait", {-1});
  EXPECT_EQ(ctx()->vm.yield, 1);
  EXPECT_EQ(Set(0).active, 1u);
}

// Set 2 is already looping when action_run_all comes, so it must keep its loop mode while the
// others start, even though they hold no entries.
TEST_F(ActionCommands, AllVariantsStartOnlyIdleSets) {
  Cmd("set_active_action", {2});
  Cmd("action_wait", {0, 100});
  Cmd("action_loop_run", {-1, -1});
  Cmd("action_run_all", {500});
  for (int i = 0; i < ADV_ACTION_SETS; ++i) {
    EXPECT_EQ(Set(i).active, 1u) << i;
    EXPECT_EQ(Set(i).mode, i == 2 ? ADV_ACTION_LOOP_RUN : ADV_ACTION_RUN) << i;
  }
  Cmd("action_clear_all", {});
  for (int i = 0; i < ADV_ACTION_SETS; ++i) EXPECT_EQ(Set(i).active, 0u) << i;
  const int32_t depth = ctx()->vm.depth;
  Cmd("action_sync_run_all", {0});  // time 0: every set ends at once, every point popped again
  EXPECT_EQ(ctx()->vm.depth, depth);
  EXPECT_EQ(AdvActionSyncRunning(ctx()), 0);
  // A running set would keep its mode, so the loop mode in every set also shows that the sync run
  // left them all idle.
  Cmd("action_loop_run_all", {2});
  for (int i = 0; i < ADV_ACTION_SETS; ++i) EXPECT_EQ(Set(i).mode, ADV_ACTION_LOOP_RUN) << i;
}

}  // namespace
}  // namespace actions_test
