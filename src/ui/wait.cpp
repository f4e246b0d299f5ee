// The wait commands (group 0x07): timed waits that hold the script by running again each frame,
// the click waits handed to the message window, the sync clock and the saved wait.
#include "ui/wait.h"

#include <cstring>

#include "core/context.h"
#include "platform/log.h"
#include "platform/time.h"
#include "script/command.h"
#include "script/interpreter.h"
#include "script/vm_state.h"
#include "sound/voice.h"
#include "text/text_peers.h"
#include "text/text_window.h"

namespace {

constexpr uint32_t kNoLimit = 0xFFFFFFFFu;

bool FastSkipBit(int w) { return (w & 0x30) != 0; }

// The call that started the running wait (0 unknown) and the one parked by wait_time_push. A
// wait command that finds a wait of another call running starts its own instead of taking
// that one for its own retry (which would leave its arguments on the value stack).
uint32_t g_owner = 0;
uint32_t g_saved_owner = 0;

// Names the running call by its script position less 12. OwnWaitRunning relies on a retried call
// giving the same value here as when StartWait stored it.
uint32_t CallPoint(const AdvContext* c) { return c->vm.scriptPoint - 12; }

// A zero length means no wait at all, so a leftover g_owner has no effect then. Owner 0 matches
// whichever call asks.
bool OwnWaitRunning(const AdvContext* c) {
  return c->wait.dwLength != 0 && (g_owner == 0 || g_owner == CallPoint(c));
}

void StartWait(AdvContext* c, uint32_t length) {
  c->wait.dwStart = KuvtimeGetTime();
  c->wait.dwLength = length;
  g_owner = CallPoint(c);
}

// The command runs again next frame (not during a fast skip) and the frame ends.
int Retry(AdvContext* c) {
  AdvScriptRetry(c);
  c->vm.yield = 1;
  return 1;
}

int Finish(AdvWaitState& w) {
  w.dwStart = 0;
  w.dwLength = 0;
  return 1;
}

// Unsigned subtraction stays right when the clock wraps: start 0xFFFFFFF0 and now 0x10 give 32.
uint32_t Elapsed(uint32_t start) { return KuvtimeGetTime() - start; }

void ClickLatchReset() { AdvClickLatch = {0, 0, 1}; }

bool MainRunIsAutoLatchedInaudible(AdvContext* c) {
  return vm_run_mode.load() == ADV_RUN_MAIN && AdvClickLatch.on && c->autoWord && AdvVoicePlaysInaudibly(c);
}

// A wait found running: true when it is over (the command goes on).
bool TimedWaitOver(AdvContext* c) {
  AdvWaitState& w = c->wait;
  uint32_t elapsed = Elapsed(w.dwStart);
  // Zeroing both values makes the comparison below 0 < 0, which is false, so the wait counts as
  // over. This also ends a wait without limit, as its length is no longer kNoLimit.
  if (w.bSkippable && isAdvSkipIs() != 0) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "wait: isAdvSkipIs %d, %d", static_cast<int>(w.dwLength), w.bSkippable);
    w.dwLength = 0;
    elapsed = 0;
  }
  if (MainRunIsAutoLatchedInaudible(c)) {
    w.dwLength = 0;
    elapsed = 0;
  }
  if (w.dwLength == kNoLimit || elapsed < w.dwLength) return false;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "wait: is over %d, %d", static_cast<int>(w.dwLength), w.bSkippable);
  return true;
}

// The first run pops the arguments and starts the wait; later runs find it by its owner and must
// not pop again. The frame ends even on the run that finishes.
int CmdWait(AdvContext* c) {
  AdvWaitState& w = c->wait;
  c->vm.yield = 1;
  if (OwnWaitRunning(c)) return TimedWaitOver(c) ? Finish(w) : Retry(c);
  // wait_clear dropped the wait between two runs. Its arguments were popped on the first run, so
  // the command ends without reading them and uses up the mark.
  if (w.dwLength == 0 && w.bCleared) {
    w.bCleared = 0;
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "wait is clear %d, %d", 0, w.bSkippable);
    return 1;
  }
  AdvArgs args(c);
  uint32_t length = static_cast<uint32_t>(args.Int());
  w.bSkippable = args.Int();
  if (vm_run_mode.load() == ADV_RUN_THREAD) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "** error wait method from thread call %d, %d", static_cast<int>(length),
                   w.bSkippable);
    w.dwLength = 0;
    w.bSkippable = 0;
    return 1;
  }
  // A length of 0 would read as no wait, so the shortest wait is 1.
  if (length == 0) length = 1;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "wait %d, %d", static_cast<int>(length), w.bSkippable);
  StartWait(c, FastSkipBit(isAdvSkipIs()) ? 0 : length);
  return Retry(c);
}

int CmdWaitClickNoAnim(AdvContext* c) {
  AdvWaitState& w = c->wait;
  c->vm.yield = 1;
  const int skip = isAdvSkipIs();
  if (skip & 0x20) AdvActionClearReserve(c);
  ClickLatchReset();
  if (OwnWaitRunning(c)) {
    // Unlike wait, a skip ends this one without asking bSkippable. A limited wait also ends by
    // time; one without limit can also end when autoWord is set and no voice plays.
    const bool over = skip != 0 || c->textWindow.bAdvance ||
                      (w.dwLength != kNoLimit && Elapsed(w.dwStart) >= w.dwLength) ||
                      (w.dwLength == kNoLimit && c->autoWord && !AdvVoiceIsPlaying(c));
    return over ? Finish(w) : Retry(c);
  }
  if (w.dwLength == 0 && w.bCleared) {
    w.bCleared = 0;
    return 1;
  }
  AdvArgs args(c);
  uint32_t length = static_cast<uint32_t>(args.Int());
  if (length == 0) length = 1;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "wait_click_no_anim %d", static_cast<int>(length));
  StartWait(c, FastSkipBit(skip) ? 0 : length);
  return Retry(c);
}

// wait_click (-1): the click wait of the message window.
void ClickWaitUnlimited(AdvContext* c, bool latched) {
  AdvTextWindow& t = c->textWindow;
  // When latched, the window goes straight to its end state. Otherwise a window with a nonzero
  // state only loses the ADV_TEXT_KIND_W bits, and one at 0 starts a new click wait.
  if (latched) {
    t.dwState = ADV_TEXT_END_NEXT_FRAME;
    t.dwWaitStart = KuvtimeGetTime();
    t.dwWaitTime = 0;
  } else if (t.dwState != 0) {
    t.dwState &= ~ADV_TEXT_KIND_W;
  } else {
    AdvTextClickWaitStart(c);
  }
  AdvScriptPointPush(c);
}

// Unlike wait, this does not retry: it hands the waiting to the text window, pushes the script
// point and leaves AdvWaitState with no wait running.
int CmdWaitClick(AdvContext* c) {
  AdvWaitState& w = c->wait;
  c->vm.yield = 1;
  const int skip = isAdvSkipIs();
  if (skip & 0x20) AdvActionClearReserve(c);
  // Taken before the calls below reset the latch and the reveal-done mark.
  const bool latched = (skip & 8) && (AdvTextClickThrough() || AdvTextRevealDoneIs());
  ClickLatchReset();
  AdvTextRevealDoneClear();
  // A wait of another command still running is dropped: this one pops its length and waits.
  if (w.dwLength != 0) Finish(w);
  if (w.bCleared) {
    w.bCleared = 0;
    return 1;
  }
  AdvArgs args(c);
  uint32_t length = static_cast<uint32_t>(args.Int());
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "wait_click %d", static_cast<int>(length));
  if (length == kNoLimit) {
    ClickWaitUnlimited(c, latched);
    w.dwLength = 0;
    return 1;
  }
  if (length == 0) length = 1;
  AdvTextWindow& t = c->textWindow;
  AdvTextClickWaitStart(c);
  AdvScriptPointPush(c);
  t.dwState |= ADV_TEXT_TIMED_WAIT;
  t.dwWaitStart = KuvtimeGetTime();
  t.dwWaitTime = length;
  w.dwStart = 0;
  w.dwLength = 0;
  return 1;
}

int CmdWaitSyncBegin(AdvContext* c) {
  c->wait.dwSyncStart = KuvtimeGetTime();
  c->wait.dwSyncLength = 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "wait_sync_begin");
  return 1;
}

// The length counts from wait_sync_begin, not from this call: begun at 1000 and asked for 500 at
// 1300, it holds until 1500. The start stays after the release, so a following wait_sync of 900
// ends at 1900. A nonzero dwSyncLength marks a retry, whose argument is already popped.
int CmdWaitSync(AdvContext* c) {
  AdvWaitState& w = c->wait;
  if (w.dwSyncLength != 0) {
    const uint32_t elapsed = Elapsed(w.dwSyncStart);
    if (elapsed >= w.dwSyncLength) {
      w.dwSyncLength = 0;
      KuvDebugPrintf(KUV_LOG_TRACE, 0, "wait_sync_release %d", static_cast<int>(elapsed));
    }
  } else {
    AdvArgs args(c);
    w.dwSyncLength = static_cast<uint32_t>(args.Int());
    if (FastSkipBit(isAdvSkipIs())) {
      w.dwSyncLength = 0;
      KuvDebugPrintf(KUV_LOG_TRACE, 0, "wait_sync skip");
    } else {
      KuvDebugPrintf(KUV_LOG_TRACE, 0, "wait_sync %d", static_cast<int>(w.dwSyncLength));
    }
  }
  if (w.dwSyncLength != 0) return Retry(c);
  return 1;
}

// With the start at 0, wait_sync_get_time returns the raw clock value from here on.
int CmdWaitSyncEnd(AdvContext* c) {
  c->wait.dwSyncStart = 0;
  c->wait.dwSyncLength = 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "wait_sync_end");
  return 1;
}

int CmdWaitFrame(AdvContext* c) {
  c->vm.yield = 1;
  return 1;
}

int CmdWaitClear(AdvContext* c) {
  AdvWaitState& w = c->wait;
  // Must be read before dwLength is zeroed. The mark is set only if a wait was running, so a
  // second wait_clear in a row takes it away again.
  w.bCleared = w.dwLength != 0;
  w.dwLength = 0;
  w.dwSyncLength = 0;
  w.dwSyncStart = 0;
  std::memset(c->vm.scriptPointStack, 0, sizeof c->vm.scriptPointStack);
  c->vm.depth = 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "wait_clear");
  return 1;
}

int CmdWaitSyncGetTime(AdvContext* c) {
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] wait_sync_get_time", static_cast<int>(c->vm.scriptPoint));
  AdvSetResult(c, static_cast<int32_t>(Elapsed(c->wait.dwSyncStart)));
  return 1;
}

// There is one saved slot, so a second push overwrites the first. Zeroing dwLength lets the next
// wait command start its own.
int CmdWaitTimePush(AdvContext* c) {
  AdvWaitState& w = c->wait;
  w.dwSavedStart = w.dwStart;
  w.dwSavedLength = w.dwLength;
  g_saved_owner = g_owner;
  w.dwLength = 0;
  w.bCleared = 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "wait_time_push");
  return 1;
}

// The old start comes back unchanged, so the time in between counts: a wait of 500 from 1000,
// popped at 1600, is over at its next run. The owner must return with it, or the parked call would
// not know the wait as its own.
int CmdWaitTimePop(AdvContext* c) {
  AdvWaitState& w = c->wait;
  w.dwStart = w.dwSavedStart;
  w.dwLength = w.dwSavedLength;
  g_owner = g_saved_owner;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "wait_time_pop");
  return 1;
}

int CmdWaitGetTime(AdvContext* c) {
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] wait_get_time", static_cast<int>(c->vm.scriptPoint));
  // The full length of the wait, not the time left: 0 for none, -1 without limit.
  AdvSetResult(c, static_cast<int32_t>(c->wait.dwLength));
  return 1;
}

// Reading leaves the mark set; the wait and click wait commands use it up.
int CmdWaitIsClear(AdvContext* c) {
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] wait_is_clear", static_cast<int>(c->vm.scriptPoint));
  AdvSetResult(c, c->wait.bCleared);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x070000, "wait", CmdWait},
    {0x070001, "wait_click", CmdWaitClick},
    {0x070002, "wait_sync_begin", CmdWaitSyncBegin},
    {0x070003, "wait_sync", CmdWaitSync},
    {0x070004, "wait_sync_end", CmdWaitSyncEnd},
    {0x070005, "wait_frame", CmdWaitFrame},
    {0x070006, "wait_clear", CmdWaitClear},
    {0x070007, "wait_click_no_anim", CmdWaitClickNoAnim},
    {0x070008, "wait_sync_get_time", CmdWaitSyncGetTime},
    {0x070009, "wait_time_push", CmdWaitTimePush},
    {0x07000a, "wait_time_pop", CmdWaitTimePop},
    {0x07000b, "wait_get_time", CmdWaitGetTime},
    {0x07000c, "wait_is_clear", CmdWaitIsClear},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
