// Group 0x11: fills the action sets line by line and starts, stops, clears, reserves, pushes and
// pops them.
#include <initializer_list>

#include "core/context.h"
#include "graphics/action.h"
#include "graphics/image.h"
#include "platform/effect.h"
#include "platform/log.h"
#include "platform/time.h"
#include "script/command.h"
#include "script/interpreter.h"
#include "script/script_thread.h"
#include "util/int32.h"

namespace {

// ---- the entry family ----

// The next free entry of line LINE of the active set, or null (logged) for a line past 59 or a
// full line; the arguments behind the line then stay on the value stack.
AdvActionEntry* NextEntry(AdvContext* c, int32_t line, AdvActionLine** out) {
  if (static_cast<uint32_t>(line) >= ADV_ACTION_LINES) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "action line over [%d]", line);
    return nullptr;
  }
  // The lookup is used without a null test, so it relies on lActiveSet staying in 0..15, which
  // CmdSetActive enforces for script input.
  AdvActionLine& l = AdvActionSetFromArg(c, -1)->lines[line];
  if (l.count >= ADV_ACTION_ENTRIES) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "action section over [%d]", l.count);
    return nullptr;
  }
  *out = &l;
  // The slot at index count still lies outside the line, and AddEntryWith brings it in by raising
  // the count. It is zeroed first because a command fills just some of the words: action_wait, for
  // one, leaves p at 0.
  AdvActionEntry* e = &l.entries[l.count];
  *e = AdvActionEntry{};
  return e;
}

// Pops N integers into DEST in order.
void Pop(AdvArgs& args, int32_t* dest, int n) {
  // N must not exceed the fifteen words of p; the longest run asked for here is eight. With 0, as
  // for action_wait, nothing is popped.
  for (int i = 0; i < n; ++i) dest[i] = args.Int();
}

// Resolves the image number when the command is recorded, so the entry holds a pool index. The
// kRaw commands store their argument untouched and it is looked up when the entry starts.
int32_t ImageArg(AdvArgs& args) { return AdvImageIndex(static_cast<uint32_t>(args.Int())); }

// The shape of an entry command: how the target is read and how many parameters follow before
// the time.
enum Target { kImage, kRaw, kNoTarget };

// Every entry command: takes the next entry of the line the first argument names, lets FILL read
// the rest of the arguments into it, gives it KIND and counts it into the line.
template <typename Fill>
int AddEntryWith(AdvContext* c, int32_t kind, Fill fill) {
  AdvArgs args(c);
  AdvActionLine* line = nullptr;
  AdvActionEntry* e = NextEntry(c, args.Int(), &line);
  // A refused line returns 1, the same as success, so the script learns of it from the log alone.
  if (!e) return 1;
  // FILL has to call Int in script argument order, because the reads consume the arguments one by
  // one.
  fill(args, *e);
  e->kind = kind;
  line->count += 1;
  return 1;
}

// Reads target, parameters, then time. For action_straight the script gives line, image, three
// distances and a time: the distances land in p[0]..p[2] and the time in duration.
int AddEntry(AdvContext* c, int32_t kind, Target target, int params) {
  return AddEntryWith(c, kind, [&](AdvArgs& args, AdvActionEntry& e) {
    // With kNoTarget the target keeps the 0 from the zeroing, not -1. That does no harm for kind
    // 3, whose row in the kind table has no functions to read it.
    if (target == kImage) e.target = ImageArg(args);
    if (target == kRaw) e.target = args.Int();
    Pop(args, e.p, params);
    e.duration = args.Int();
  });
}

// In these wrappers the first number is the row of the kind table that will run the entry and the
// last is how many words go into p. Both must agree with the positions that kind's functions read,
// so a changed count needs a matching change there.
int CmdStraight(AdvContext* c) { return AddEntry(c, 0, kImage, 3); }
int CmdMovepos(AdvContext* c) { return AddEntry(c, 6, kImage, 2); }
int CmdShake(AdvContext* c) { return AddEntry(c, 1, kImage, 2); }
int CmdFade(AdvContext* c) { return AddEntry(c, 2, kImage, 1); }
int CmdWait(AdvContext* c) { return AddEntry(c, 3, kNoTarget, 0); }
int CmdRotate(AdvContext* c) { return AddEntry(c, 4, kImage, 3); }
int CmdScale(AdvContext* c) { return AddEntry(c, 5, kImage, 1); }
int CmdDecele(AdvContext* c) { return AddEntry(c, 7, kImage, 3); }
int CmdAccele(AdvContext* c) { return AddEntry(c, 8, kImage, 3); }
// The target is a sound channel, p[0] the loop flag and p[1] the fade flag; StartSe uses the time
// as the length of the fade.
int CmdSe(AdvContext* c) { return AddEntry(c, 9, kRaw, 2); }
int CmdShake2(AdvContext* c) { return AddEntry(c, 10, kImage, 3); }
int CmdAnimation(AdvContext* c) { return AddEntry(c, 11, kImage, 2); }
int CmdAnimationEx(AdvContext* c) { return AddEntry(c, 12, kImage, 4); }
int CmdScaleEx(AdvContext* c) { return AddEntry(c, 13, kImage, 2); }
int CmdRotateEx(AdvContext* c) { return AddEntry(c, 14, kImage, 4); }
int CmdStraight2(AdvContext* c) { return AddEntry(c, 15, kImage, 3); }
int CmdMoveRect(AdvContext* c) { return AddEntry(c, 16, kImage, 5); }
int CmdColour(AdvContext* c) { return AddEntry(c, 17, kImage, 3); }
// The from, mask and to images stay script numbers, in target, p[0] and p[1], until StartWipe
// looks them up.
int CmdSetMask(AdvContext* c) { return AddEntry(c, 20, kRaw, 2); }
int CmdSetMask2(AdvContext* c) { return AddEntry(c, 21, kRaw, 2); }
int CmdGraphShow(AdvContext* c) { return AddEntry(c, 22, kRaw, 0); }
int CmdGraphHide(AdvContext* c) { return AddEntry(c, 23, kRaw, 0); }
int CmdSetAlpha(AdvContext* c) { return AddEntry(c, 24, kRaw, 1); }
int CmdFadeEx(AdvContext* c) { return AddEntry(c, 27, kImage, 2); }

// image, ax, ay, rx, ry, dax, day, drx, dry, time, ease.
int AddCircle(AdvContext* c, int32_t kind, int32_t kept) {
  // The time sits between the eight shape values and the ease type, so the ease is read separately
  // and stored behind them in p[8].
  return AddEntryWith(c, kind, [&](AdvArgs& args, AdvActionEntry& e) {
    e.target = ImageArg(args);
    Pop(args, e.p, 8);
    e.duration = args.Int();
    e.p[8] = args.Int();
    // Not a script argument: FinishCircle and InstantCircle test this word to decide whether the
    // end offset stays on the image.
    e.p[9] = kept;
  });
}
int CmdCircle(AdvContext* c) { return AddCircle(c, 18, 1); }
int CmdCircle2(AdvContext* c) { return AddCircle(c, 19, 0); }

// image, dx1, dy1, dz1, time1, dx2, dy2, dz2, time2.
int CmdStraightDecele(AdvContext* c) {
  return AddEntryWith(c, 25, [](AdvArgs& args, AdvActionEntry& e) {
    e.target = ImageArg(args);
    Pop(args, e.p, 8);
    // The entry lasts for both legs, so times of 300 and 200 give 500, and MoveNow switches legs
    // at p[3]. WrapAdd keeps an overflowing sum defined.
    e.duration = adv::WrapAdd(e.p[3], e.p[7]);
  });
}

// image, dx, dy, dz, ease, time.
int CmdEaseMove(AdvContext* c) {
  return AddEntryWith(c, 26, [](AdvArgs& args, AdvActionEntry& e) {
    e.target = ImageArg(args);
    Pop(args, e.p, 5);
    // The time is copied out of p[4], while the ease type stays in p[3], where MoveProgress reads
    // it for kind 26.
    e.duration = e.p[4];
  });
}

// min, max.
int CmdWaitRandom(AdvContext* c) {
  // Recorded as a plain wait of kind 3. The random length is drawn once, here, and not again when
  // the entry starts.
  return AddEntryWith(c, 3, [](AdvArgs& args, AdvActionEntry& e) {
    int32_t lo = args.Int(), hi = args.Int();
    if (lo > hi) {
      const int32_t t = lo;
      lo = hi;
      hi = t;
    }
    // Taken in 64 bits, since bounds such as -2000000000 and 2000000000 are further apart than an
    // int32_t can hold.
    const int64_t d = int64_t(hi) - int64_t(lo);
    int32_t duration = 0;
    // The test on d also keeps the modulo from dividing by zero; when the condition fails the wait
    // takes no time.
    if (d > 0 && lo >= 0) {
      const int64_t r = static_cast<int32_t>(KuvRandom());
      // The upper bound itself is not reached: for 100 and 300, a draw of 450 gives 450 % 200 = 50
      // and a wait of 150 ms.
      duration = static_cast<int32_t>(lo + r % d);
    }
    e.duration = duration;
  });
}

// ---- set commands ----

AdvActionSet* SetArg(AdvContext* c, int32_t arg, const char* range_line) {
  // RANGE_LINE is used as the format string and must hold exactly one %d, which receives the
  // argument.
  AdvActionSet* set = AdvActionSetFromArg(c, arg);
  if (!set) KuvDebugPrintf(KUV_LOG_ERROR, 0, range_line, arg);
  return set;
}

// Valid just for a set inside the system's array, because it subtracts pointers; the held copy has
// no index.
int32_t SetIndex(AdvContext* c, const AdvActionSet* set) { return static_cast<int32_t>(set - c->actions.sets); }

// Effects switched off, any skip bit or a zero time ends a sync run in the call that starts it.
// The zero time is also how calls from a script thread get here.
bool SyncEndsAtOnce(int32_t time) { return KuvEffectEnableIs() == 0 || isAdvSkipIs() != 0 || time == 0; }

void SyncPush() {
  // No script point is pushed while either bit of 0x30 is set.
  if ((isAdvSkipIs() & 0x30) == 0) AdvScriptPointPush(AdvContextGet());
}

int CmdRun(AdvContext* c) {
  AdvArgs args(c);
  const int32_t arg = args.Int(), time = args.Int();
  AdvActionSet* set = SetArg(c, arg, "action_run count over [%d]");
  // A set that is already running keeps its mode, run time and progress; the new request is
  // dropped.
  if (!set || set->active) return 1;
  set->runTime = time;
  set->mode = ADV_ACTION_RUN;
  // The clock is updated before the start because AdvActionSetStart records the start time.
  KuvUpdateTime();
  AdvActionSetStart(set);
  // Ending the set straight after its start applies the entries whole, so the images still reach
  // their end values, unless the slot's stop flag is set.
  if (KuvEffectEnableIs() == 0 || (isAdvSkipIs() & 0x10)) AdvActionUninit(c, set);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "action_run %d, %d", arg, time);
  return 1;
}

int CmdSyncRun(AdvContext* c) {
  AdvArgs args(c);
  const int32_t arg = args.Int();
  int32_t time = args.Int();
  if (AdvInScriptThread(c)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "** error action_sync_run method from thread call %d, %d", arg, time);
    // A zero time makes SyncEndsAtOnce true, so a thread's set is started and finished within this
    // call.
    time = 0;
  }
  AdvActionSet* set = SetArg(c, arg, "action_sync_run count over [%d]");
  if (!set || set->active) return 1;
  set->runTime = time;
  set->mode = ADV_ACTION_SYNC_RUN;
  KuvUpdateTime();
  AdvActionSetStart(set);
  // The push has to come before the possible end below, because ending a sync run pops a script
  // point.
  SyncPush();
  if (SyncEndsAtOnce(time)) AdvActionUninit(c, set);
  // Set even when the run has just ended, so the script yields after either outcome.
  c->vm.yield = 1;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "action_sync_run %d, %d", arg, time);
  return 1;
}

int CmdLoopRun(AdvContext* c) {
  AdvArgs args(c);
  const int32_t arg = args.Int(), count = args.Int();
  AdvActionSet* set = SetArg(c, arg, "action_loop_run count over [%d]");
  if (!set || set->active) return 1;
  // In loop mode this field counts cycles, not milliseconds. Neither the effect switch nor the
  // skip state is consulted, so a loop starts in both cases.
  set->runTime = count;
  set->mode = ADV_ACTION_LOOP_RUN;
  AdvActionSetStart(set);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "action_loop_run %d, %d", arg, count);
  return 1;
}

int CmdClear(AdvContext* c) {
  AdvArgs args(c);
  const int32_t arg = args.Int();
  AdvActionSet* set = SetArg(c, arg, "action_clear count over [%d]");
  if (!set) return 1;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "action_clear %d", arg);
  // Ending first commits the changes to the images, and it reads the stop flag that the clear
  // below zeroes. A set that was filled but not started loses its entries without touching an
  // image.
  if (set->active) AdvActionUninit(c, set);
  AdvActionSetClear(c, set);
  return 1;
}

int CmdSyncWait(AdvContext* c) {
  AdvArgs args(c);
  const int32_t arg = args.Int();
  AdvActionSet* set = SetArg(c, arg, "action_sync_wait count over [%d]");
  // While skipping there is nothing to wait for, so the script goes on without yielding.
  if (!set || isAdvSkipIs() != 0) return 1;
  // In a script thread a running set is ended here instead of being waited for. An endless loop
  // that has just completed a cycle counts as waited for and is left running.
  if (AdvInScriptThread(c) && set->active && set->cycleDone == 0) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "** error action_sync_wait(%d) method from thread call", arg);
    AdvActionUninit(c, set);
  }
  c->vm.yield = 1;
  return 1;
}

// Passes on the 0 of a failed copy; the other commands of this group return 1 whatever happens.
int CmdPush(AdvContext* c) { return AdvActionPush(c); }
int CmdPop(AdvContext* c) {
  AdvActionPop(c);
  return 1;
}

int CmdSetActive(AdvContext* c) {
  AdvArgs args(c);
  const int32_t arg = args.Int();
  AdvActionSystem& a = c->actions;
  if (static_cast<uint32_t>(arg) >= ADV_ACTION_SETS) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "action count over [%d][old=%d]", arg, a.lActiveSet);
    return 1;
  }
  // The old index is returned before it is overwritten, so a script can switch sets and later
  // restore the previous one.
  AdvSetResult(c, a.lActiveSet);
  a.lActiveSet = arg;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_active_action %d", arg);
  return 1;
}

int CmdGetActive(AdvContext* c) {
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]get_active_action", c->actions.lActiveSet);
  AdvSetResult(c, c->actions.lActiveSet);
  return 1;
}

int CmdRunAll(AdvContext* c) {
  AdvArgs args(c);
  const int32_t time = args.Int();
  KuvUpdateTime();
  for (AdvActionSet& set : c->actions.sets) {
    // Sets already running keep their own timing. The others are started whether or not they hold
    // entries.
    if (set.active) continue;
    set.runTime = time;
    set.mode = ADV_ACTION_RUN;
    AdvActionSetStart(&set);
    // Either bit of 0x30 ends the sets at once here, while CmdRun looks at 0x10 alone.
    if (KuvEffectEnableIs() == 0 || (isAdvSkipIs() & 0x30)) AdvActionUninit(c, &set);
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "action_run_all %d", time);
  return 1;
}

int CmdSyncRunAll(AdvContext* c) {
  AdvArgs args(c);
  int32_t time = args.Int();
  if (AdvInScriptThread(c)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "** error action_sync_run_all(%d) method from thread call", time);
    time = 0;
  }
  for (AdvActionSet& set : c->actions.sets) {
    if (set.active) continue;
    set.runTime = time;
    set.mode = ADV_ACTION_SYNC_RUN;
    AdvActionSetStart(&set);
    // One push for each set started, to match the pop that each sync run makes when it ends.
    SyncPush();
    if (SyncEndsAtOnce(time)) AdvActionUninit(c, &set);
  }
  c->vm.yield = 1;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "action_sync_run_all %d", time);
  return 1;
}

int CmdLoopRunAll(AdvContext* c) {
  AdvArgs args(c);
  const int32_t count = args.Int();
  for (AdvActionSet& set : c->actions.sets) {
    if (set.active) continue;
    set.runTime = count;
    set.mode = ADV_ACTION_LOOP_RUN;
    AdvActionSetStart(&set);
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "action_loop_run_all %d", count);
  return 1;
}

int CmdClearAll(AdvContext* c) {
  for (AdvActionSet& set : c->actions.sets) {
    // Running sets commit their changes before being wiped, while sets that were only filled are
    // emptied without effect.
    if (set.active) AdvActionUninit(c, &set);
    AdvActionSetClear(c, &set);
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "action_clear_all");
  return 1;
}

int CmdSetClear(AdvContext* c) {
  AdvArgs args(c);
  const int32_t arg = args.Int();
  AdvActionSet* set = SetArg(c, arg, "set_action_clear count over [%d]");
  if (!set) return 1;
  // Only raises the flag. The set keeps running until AdvActionClearReserve ends it, for instance
  // from the button click path.
  c->actions.clearReserve[SetIndex(c, set)] = 1;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_action_clear %d", arg);
  return 1;
}

int CmdIsRun(AdvContext* c) {
  AdvArgs args(c);
  const int32_t arg = args.Int();
  AdvActionSet* set = AdvActionSetFromArg(c, arg);
  if (!set) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "is_action_run [%d]", arg);
    // An unknown set is reported as not running, so the script gets a defined result besides the
    // log line.
    AdvSetResult(c, 0);
    return 1;
  }
  AdvSetResult(c, set->active ? 1 : 0);
  return 1;
}

int CmdSetStop(AdvContext* c) {
  AdvArgs args(c);
  const int32_t arg = args.Int(), flag = args.Int();
  AdvActionSet* set = SetArg(c, arg, "set_action_stop count over [%d]");
  if (!set) return 1;
  // Reduced to 0 or 1 because the finish functions compare with exactly 1; a script value of 5
  // would otherwise count as no stop.
  c->actions.stop[SetIndex(c, set)] = flag != 0 ? 1 : 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_action_stop %d %d", arg, flag);
  return 1;
}

int CmdIsLayer(AdvContext* c) {
  AdvArgs args(c);
  const int32_t index = AdvImageIndex(static_cast<uint32_t>(args.Int()));
  int result = 0;
  // Without this test an unknown image, index -1, would match entries recorded with target -1.
  if (index >= 0)
    for (const AdvActionSet& set : c->actions.sets) {
      if (!set.active) continue;
      // Scans the whole of each line, so entries already finished or still to come count as well
      // as the current one.
      for (const AdvActionLine& line : set.lines)
        for (int e = 0; e < line.count && e < ADV_ACTION_ENTRIES && !result; ++e) {
          const AdvActionEntry& entry = line.entries[e];
          // The listed kinds are moves, shakes and circles; a fade, rotation or scale on the image
          // does not count.
          switch (entry.kind) {
            case 0: case 1: case 6: case 7: case 8: case 10: case 15: case 18: case 19:
              if (entry.target == index) result = 1;
              break;
            default: break;
          }
        }
    }
  AdvSetResult(c, result);
  return 1;
}

// The ids ascend through group 0x11, with 0x110016 skipped.
const AdvCommandEntry kCommands[] = {
    {0x110000, "action_run", CmdRun},
    {0x110001, "action_sync_run", CmdSyncRun},
    {0x110002, "action_loop_run", CmdLoopRun},
    {0x110003, "action_clear", CmdClear},
    {0x110004, "action_sync_wait", CmdSyncWait},
    {0x110005, "action_straight", CmdStraight},
    {0x110006, "action_movepos", CmdMovepos},
    {0x110007, "action_shake", CmdShake},
    {0x110008, "action_fade", CmdFade},
    {0x110009, "action_wait", CmdWait},
    {0x11000a, "action_rotate", CmdRotate},
    {0x11000b, "action_scale", CmdScale},
    {0x11000c, "action_push", CmdPush},
    {0x11000d, "action_pop", CmdPop},
    {0x11000e, "action_decele", CmdDecele},
    {0x11000f, "action_accele", CmdAccele},
    {0x110010, "action_se", CmdSe},
    {0x110011, "action_shake2", CmdShake2},
    {0x110012, "action_animation", CmdAnimation},
    {0x110013, "action_animation_ex", CmdAnimationEx},
    {0x110014, "action_scale_ex", CmdScaleEx},
    {0x110015, "action_rotate_ex", CmdRotateEx},
    {0x110017, "set_active_action", CmdSetActive},
    {0x110018, "get_active_action", CmdGetActive},
    {0x110019, "action_run_all", CmdRunAll},
    {0x11001a, "action_sync_run_all", CmdSyncRunAll},
    {0x11001b, "action_loop_run_all", CmdLoopRunAll},
    {0x11001c, "action_clear_all", CmdClearAll},
    {0x11001d, "action_straight2", CmdStraight2},
    {0x11001e, "set_action_clear", CmdSetClear},
    {0x11001f, "action_move_rect", CmdMoveRect},
    {0x110020, "action_color", CmdColour},
    {0x110021, "action_circle", CmdCircle},
    {0x110022, "action_circle2", CmdCircle2},
    {0x110023, "action_set_mask", CmdSetMask},
    {0x110024, "is_action_run", CmdIsRun},
    {0x110025, "action_set_mask2", CmdSetMask2},
    {0x110026, "action_graph_show", CmdGraphShow},
    {0x110027, "action_graph_hide", CmdGraphHide},
    {0x110028, "action_set_alpha", CmdSetAlpha},
    {0x110029, "action_straight_decele", CmdStraightDecele},
    {0x11002a, "set_action_stop", CmdSetStop},
    {0x11002b, "action_ease_move", CmdEaseMove},
    {0x11002c, "action_fade_ex", CmdFadeEx},
    {0x11002d, "action_wait_random", CmdWaitRandom},
    {0x11002e, "is_action_layer", CmdIsLayer},
};
// Its constructor runs during static initialisation, and nothing else here refers to the table.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
