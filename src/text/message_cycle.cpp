// The per-frame message cycle: reveal, click wait, auto mode, skip over read text and the end of
// a message.
#include <algorithm>

#include "core/context.h"
#include "core/task_data.h"
#include "graphics/image.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/sound.h"
#include "platform/sprite.h"
#include "platform/button.h"
#include "platform/time.h"
#include "script/interpreter.h"
#include "text/glyph_reveal.h"
#include "text/markup.h"
#include "text/text_peers.h"
#include "text/text_window.h"
#include "text/tips_link.h"
#include "util/int32.h"

namespace {

// These bits make up the input word that AdvTextUpdate filters and hands to the state handlers. A
// nonzero word, whichever bit is set, completes an ordinary reveal or ends a wait; single bits
// matter for the unread filter, the button test and click-through.
enum : int { kSkipModeBit = 1, kAdvanceRequestBit = 2, kCtrlBit = 4, kAdvanceBit = 8 };
constexpr uint32_t kMouseButton = 0x800000;
enum { kMessageVoiceChannels = 8 };

struct RevealDone {
  uint8_t first;
  uint8_t second;
};
// Set to {1, 1} when a KIND_W message finishes its reveal without the advance bit, and kept until
// AdvTextRevealDoneClear.
RevealDone g_revealDone{0, 0};
// When nonzero, a click that completes the reveal also ends the message instead of starting the
// click wait.
int32_t g_clickThrough = 0;

// Falls back to a zeroed record while there is no task data, so callers can read settings without
// a null test.
const AdvSystemData& System() {
  static const AdvSystemData none{};
  const AdvTaskData* data = AdvTaskDataGet();
  return data ? data->system : none;
}

bool MainContext() { return vm_run_mode.load(std::memory_order_relaxed) == ADV_RUN_MAIN; }

bool OfWKind(uint32_t state) { return (state & ADV_TEXT_KIND_W) != 0; }
bool OfNKind(uint32_t state) { return (state & ADV_TEXT_KIND_N) != 0; }

bool VoicePlays(const AdvContext* context) {
  for (int i = 0; i < kMessageVoiceChannels; ++i) {
    const uint32_t h = context->sound.voice[i].hSound;
    if (h && KuvSoundPlayIs(h)) return true;
  }
  return false;
}

AdvTextIcon& SelectedIcon(AdvTextWindow& w) { return w.icons[std::clamp(w.lIcon, 0, ADV_TEXT_ICONS - 1)]; }

void ViewIcon(const AdvTextIcon& icon, int show) {
  if (icon.lpImage && icon.lpImage->hSprite) KuvSpriteViewCtrl(icon.lpImage->hSprite, show);
}

// A click on a button of an initialised button group does not advance the message.
bool ClickOnButton(const AdvContext* context) {
  const uint32_t keys = context->buttons.bReleaseMode ? KuvInputGetKeyPull() : KuvInputGetKeyPush();
  if (!(keys & kMouseButton)) return false;
  const int x = KuvInputGetMouseX(), y = KuvInputGetMouseY();
  for (const AdvButtonGroup& group : context->buttons.groups) {
    if (group.bInit && group.hGroup && KuvButtonHitTest(static_cast<KuvHandle>(group.hGroup), x, y)) return true;
  }
  return false;
}

void ClearWait(AdvTextWindow& w) {
  w.dwWaitTime = 0;
  w.dwWaitStart = 0;
}

// AdvTextEnd zeroes dwState, so the next AdvTextUpdate returns at its first test unless a new
// message has started.
int EndStep(AdvContext* context) {
  AdvTextEnd(context);
  AdvClickLatch = {0, 0, 1};
  AdvScriptPointPop(context);
  AdvActionClearReserve(context);
  AdvTipsLeaveLabel(context);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "*action_clear_reserve()");
  return 1;
}

int Revealing(AdvContext* context, int w) {
  AdvTextWindow& t = context->textWindow;
  const uint32_t state = t.dwState;
  // KIND_WHOLE forces a nonzero word and so an immediate full reveal. KIND_W passes 0, so skip and
  // clicks in the word do not hurry it; the click latch still can.
  const int reveal = (state & ADV_TEXT_KIND_WHOLE) ? (w | kSkipModeBit) : OfWKind(state) ? 0 : w;
  if (!AdvTextRevealUpdate(context, reveal)) {
    if (OfWKind(state)) return 0;
    AdvTipsEnterLabel(context);
    return 1;
  }
  if (state & ADV_TEXT_END_ON_REVEAL) {
    ClearWait(t);
    return EndStep(context);
  }
  if (OfWKind(state)) {
    AdvTextEnd(context);
    if (!(w & kAdvanceBit)) g_revealDone = {1, 1};
    AdvTipsEnterLabel(context);
    return 1;
  }
  // KIND_N pops the script point but leaves the click latch and the reserved actions alone, unlike
  // EndStep.
  if (OfNKind(state)) {
    AdvTextEnd(context);
    AdvScriptPointPop(context);
    AdvTipsEnterLabel(context);
    return 1;
  }
  AdvTextClickWaitStart(context);
  AdvTipsEnterLabel(context);
  // Needs the advance bit: skip mode or Ctrl alone still passes through the click wait for a
  // frame.
  if (g_clickThrough && (w & kAdvanceBit)) return EndStep(context);
  return 1;
}

int TimedWait(AdvContext* context, int w) {
  AdvTextWindow& t = context->textWindow;
  AdvTipsEnterLabel(context);
  // Input ends the wait at once. In auto mode the auto check is enough, without waiting for
  // dwWaitTime.
  bool ends = w != 0 || (context->autoWord && AdvTextAutoCheck(context, w));
  // The word is 0 here, so the check passes once lRevealTime is over and no audible voice holds
  // it; dwWaitTime must then have run out as well.
  if (!ends && AdvTextAutoCheck(context, w)) {
    ends = t.dwWaitTime == 0 || KuvtimeGetTime() - t.dwWaitStart >= t.dwWaitTime;
  }
  if (!ends) return 0;
  ClearWait(t);
  return EndStep(context);
}

int ClickWait(AdvContext* context, int w) {
  AdvTipsEnterLabel(context);
  if (context->autoWord) w = AdvTextAutoCheck(context, w);
  if (w == 0) return 0;
  return EndStep(context);
}

}  // namespace

void AdvTextRevealDoneClear() { g_revealDone = {0, 0}; }
bool AdvTextRevealDoneIs() { return g_revealDone.first && g_revealDone.second; }
int32_t& AdvTextClickThrough() { return g_clickThrough; }

// Zero derives the time from text length, font size and text speed; a positive value is taken as
// it is. A negative one sets KIND_WHOLE in dwState, so dwState must not be overwritten afterwards.
void AdvTextSetRevealTime(AdvContext* context, int32_t time) {
  AdvTextWindow& w = context->textWindow;
  if (time == 0) {
    w.lRevealTime = AdvTextTimeFor(w.lTextLength, w.lFontSize, System().lTextSpeed);
  } else if (time > 0) {
    w.lRevealTime = time;
  } else {
    w.dwState |= ADV_TEXT_KIND_WHOLE;
    w.lRevealTime = time;
  }
  w.dwStart = KuvtimeGetTime();
}

int AdvTextRevealUpdate(AdvContext* context, int w) {
  AdvTextWindow& t = context->textWindow;
  const int latched = (MainContext() && AdvClickLatch.armed && AdvClickLatch.on) ? AdvClickLatch.bits : 0;
  // Widened to 64 bits so that adding 64 cannot overflow; the result is clamped back to int32 for
  // AdvGlyphReveal.
  const int64_t total = static_cast<int64_t>(t.lTextLength) + 64;
  int64_t threshold = total;
  int complete = 1;
  if (!(w || latched || (t.lTime == 0 && System().lTextSpeed == 0)) && t.lRevealTime > 0) {
    const uint32_t elapsed = KuvtimeGetTime() - t.dwStart + static_cast<uint32_t>(t.lRevealOffset);
    const uint32_t revealTime = static_cast<uint32_t>(t.lRevealTime);
    // Strictly greater: at elapsed == revealTime the threshold is already full, but completion is
    // reported on a later update.
    complete = revealTime < elapsed ? 1 : 0;
    const float part = static_cast<float>(std::min(elapsed, revealTime)) / static_cast<float>(revealTime);
    // With a text length of 136 the total is 200; 250 elapsed out of 1000 gives a part of 0.25 and
    // a threshold of 50.
    threshold = static_cast<int64_t>(static_cast<float>(total) * part);
  }
  if (t.lpText) AdvGlyphReveal(t.lpText->hSprite, &t.mask, static_cast<int32_t>(std::min<int64_t>(threshold, INT32_MAX)));
  AdvVoiceCallEnd(context);
  return complete;
}

void AdvTextClickWaitStart(AdvContext* context) {
  AdvTextWindow& w = context->textWindow;
  AdvTextIcon& icon = SelectedIcon(w);
  if ((AdvSkipWord(context) & kAdvanceBit) && icon.hAnimation) KuvAnimationReset(icon.hAnimation);
  ViewIcon(icon, 1);
  // Keeps the upper 16 bits of the state and replaces the lower half, which drops the revealing
  // state.
  w.dwState = (w.dwState & 0xFFFF0000u) | ADV_TEXT_CLICK_WAIT;
  // A request made during the reveal is used up here and does not also end the click wait.
  w.bAdvance = 0;
  const int32_t unit = adv::WrapAdd(w.lFontSize, AdvTextLayoutGet().charSpace);
  // From here on lRevealTime is the auto-mode delay, counted from the new dwStart and read by
  // AdvTextAutoCheck.
  w.lRevealTime = adv::WrapAdd(AdvTextTimeFor(w.lTextLength, unit, System().lAutoSpeed), 500);
  w.dwStart = KuvtimeGetTime();
}

int AdvVoicePlaysInaudibly(AdvContext* context) {
  for (int i = 0; i < kMessageVoiceChannels; ++i) {
    const uint32_t h = context->sound.voice[i].hSound;
    if (h && KuvSoundPlayIs(h) && !AdvVoiceIsAudible(context, i)) return 1;
  }
  return 0;
}

// Returns nonzero when the message may end. A nonzero W stays nonzero on each path, so auto mode
// does not block clicks.
int AdvTextAutoCheck(AdvContext* context, int w) {
  const AdvTextWindow& t = context->textWindow;
  // The unsigned difference survives a wrap of the clock: start 0xFFFFFF00 and now 0x100 give 512.
  const int64_t elapsed = static_cast<uint32_t>(KuvtimeGetTime() - t.dwStart);
  const bool due = elapsed >= t.lRevealTime;
  if (!VoicePlays(context)) return due ? 1 : w;
  if (AdvVoicePlaysInaudibly(context) && due) return 1;
  if (MainContext() && AdvClickLatch.on && (w & kAdvanceBit)) return 1;
  return w;
}

void AdvTextEnd(AdvContext* context) {
  AdvTextWindow& w = context->textWindow;
  // Tested before dwState is zeroed below, because the kind bits decide whether the voices are
  // cut.
  if (!OfWKind(w.dwState) && !OfNKind(w.dwState) && context->sound.config.bVoiceCut) {
    AdvVoiceCallEnd(context);
    AdvTextVoicesRelease(context);
  }
  if (w.lIcon != 1) ViewIcon(SelectedIcon(w), 0);
  AdvVoiceCallEnd(context);
  w.dwState = 0;
}

int AdvTextUpdate(AdvContext* context) {
  AdvTextWindow& t = context->textWindow;
  // A hidden window halts the cycle, but the clock runs on, since times are measured from dwStart.
  if (t.dwState == 0 || !t.bVisible) return 0;
  int w = AdvSkipWord(context);
  if ((w & kAdvanceBit) && ClickOnButton(context)) w &= ~kAdvanceBit;
  AdvVoiceCallEnd(context);
  // Skip mode passes over unread text only with bSkipUnread or while Ctrl is set.
  if ((w & kSkipModeBit) && !(w & kCtrlBit) && !System().bSkipUnread && !t.bCurrentRead) w &= ~kSkipModeBit;
  // Added after the filters, so a script's text_advance counts even on unread text.
  if (t.bAdvance) w |= kAdvanceRequestBit;
  const uint32_t state = t.dwState;
  // Tested first, so it wins over a reveal or wait bit set at the same time.
  if (state & ADV_TEXT_END_NEXT_FRAME) {
    if (!OfWKind(state) && !OfNKind(state)) AdvTipsEnterLabel(context);
    ClearWait(t);
    return EndStep(context);
  }
  if (state & ADV_TEXT_REVEALING) return Revealing(context, w);
  if (state & ADV_TEXT_TIMED_WAIT) return TimedWait(context, w);
  if (state & ADV_TEXT_CLICK_WAIT) return ClickWait(context, w);
  return 0;
}
