// The timed text: a piece of text with its own sprite and platform task that reveals itself,
// waits the auto time and reveals itself again, independent of the script; and the reveal mode.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/context.h"
#include "core/task_data.h"
#include "platform/font.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "platform/task.h"
#include "platform/time.h"
#include "script/command.h"
#include "text/glyph_reveal.h"
#include "text/markup.h"
#include "text/text_peers.h"
#include "text/window_parts.h"
#include "util/int32.h"
#include "util/sjis.h"

namespace {

// Draws a text into its own sprite and lets a platform task reveal it, pause and reveal it again
// in a loop. CmdTextTimeTaskCreate fills the task's data block and renders the text; the task then
// runs FirstStep once and alternates between WaitStep, which captures the mask, and RevealStep,
// which raises the progress. The glyph rectangle lists are shared with other text drawing, so code
// here swaps its own in and puts the previous ones back. The window record holds the task's
// handle, and bAlive decides whether EndStep or AdvTextTimedTaskFree releases the sprite and mask.
struct AdvTextTimeCheckData {
  uint32_t hSprite;
  int32_t lX, lY;
  // Zero wait time also marks the reveal phase: WaitStep clears it on leaving, RevealStep sets it
  // when the text is complete, and the reset command acts only while it is zero.
  uint32_t dwWaitTime, dwWaitStart;
  int32_t lTextLength;
  // Kept between frames so that the reset command can redraw the reveal at the point it had
  // reached.
  int32_t lProgress;
  int32_t bAlive;
  uint16_t wFontSize, wFontType, wFontEffect;
  char szText[4098];
  uint32_t dwRevealStart;
  AdvGlyphMask mask;
};

// The glyph rectangles of each timed text by its sprite: every task keeps its own, so a second
// timed text (or a message) never reveals with the rectangles of another.
std::vector<std::pair<uint32_t, std::vector<AdvGlyphRect>>>& TimedRects() {
  static std::vector<std::pair<uint32_t, std::vector<AdvGlyphRect>>> rects;
  return rects;
}

// The pointer leads into the shared vector, so it must not be kept across a create or a release,
// which add and erase entries.
std::vector<AdvGlyphRect>* RectsOf(uint32_t sprite) {
  for (auto& [s, list] : TimedRects())
    if (s == sprite) return &list;
  return nullptr;
}

// Without this, a later sprite given the same handle value would find the old rectangles first.
void ForgetRects(uint32_t sprite) {
  auto& all = TimedRects();
  all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& e) { return e.first == sprite; }), all.end());
}

// Without task data the zeroed settings apply; their text speed of 0 makes RevealStep show the
// whole text at once.
const AdvSystemData& System() {
  static const AdvSystemData none{};
  const AdvTaskData* data = AdvTaskDataGet();
  return data ? data->system : none;
}

void WaitStep(void* block);
void RevealStep(void* block);

void FirstStep(void* block) {
  // From here on EndStep does the releasing; before this, AdvTextTimedTaskFree does.
  static_cast<AdvTextTimeCheckData*>(block)->bAlive = 1;
  KuvTaskChangeNextImm(WaitStep);
}

void WaitStep(void* block) {
  auto* d = static_cast<AdvTextTimeCheckData*>(block);
  const uint32_t now = KuvtimeGetTime();
  // Unsigned subtraction keeps the elapsed time right even when the clock wraps past zero between
  // the two readings.
  if (now - d->dwWaitStart < d->dwWaitTime) return;
  d->dwWaitTime = 0;
  d->dwRevealStart = now;
  d->mask.lLineUnit = d->mask.lLineHeight;
  std::vector<AdvGlyphRect> backup = AdvGlyphRectList();
  // The capture works from the shared list, which may by now describe another text, so this
  // sprite's rectangles stand in for it until the backup returns.
  if (const std::vector<AdvGlyphRect>* own = RectsOf(d->hSprite)) AdvGlyphRectList() = *own;
  // Earlier parts of the window's message are not this text's.
  std::vector<AdvGlyphRect> done;
  done.swap(AdvGlyphRectDoneList());
  AdvGlyphMaskCapture(d->hSprite, &d->mask);
  done.swap(AdvGlyphRectDoneList());
  AdvGlyphRectList() = std::move(backup);
  KuvTaskChangeNext(RevealStep);
}

void RevealStep(void* block) {
  auto* d = static_cast<AdvTextTimeCheckData*>(block);
  const int32_t speed = System().lTextSpeed;
  // The progress runs 64 beyond the text length, so a text of length 36 ends at 100.
  const int64_t total = static_cast<int64_t>(d->lTextLength) + 64;
  // At speed 0 the step never hands over to WaitStep: it stays here and shows the complete text on
  // each pass.
  if (speed == 0) {
    d->lProgress = static_cast<int32_t>(total);
    AdvGlyphReveal(d->hSprite, &d->mask, d->lProgress);
  } else {
    // The minimum of 1 keeps the division below from dividing by zero.
    const uint32_t revealTime =
        static_cast<uint32_t>(std::max(AdvTextTimeFor(d->lTextLength, d->wFontSize, speed), 1));
    const uint32_t now = KuvtimeGetTime();
    // Capping at the reveal time makes the last pass land on the full total. With a total of 100
    // and a reveal time of 400, 100 elapsed gives 25, and 400 or more gives 100.
    const uint32_t m = std::min(now - d->dwRevealStart, revealTime);
    d->lProgress = static_cast<int32_t>(static_cast<float>(m) / static_cast<float>(revealTime) * total);
    AdvGlyphReveal(d->hSprite, &d->mask, d->lProgress);
    if (m >= revealTime) {
      // The pause is the auto time for this length and font size plus 500, read from the settings
      // anew in each round.
      d->dwWaitTime =
          static_cast<uint32_t>(adv::WrapAdd(AdvTextTimeFor(d->lTextLength, d->wFontSize, System().lAutoSpeed), 500));
      d->dwWaitStart = now;
      KuvTaskChangeNext(WaitStep);
    }
  }
  if (AdvContext* context = AdvContextGet()) AdvVoiceCallEnd(context);
}

void ReleaseData(AdvTextTimeCheckData* d) {
  if (d->hSprite) KuvSpriteRelease(KuvRenderGetActive(), d->hSprite);
  // Must come before the handle is zeroed, since the handle is the key of the rectangle entry.
  ForgetRects(d->hSprite);
  d->hSprite = 0;
  AdvGlyphMaskFree(&d->mask);
  // Keeps EndStep from releasing the same data a second time.
  d->bAlive = 0;
}

void EndStep(void* block) {
  auto* d = static_cast<AdvTextTimeCheckData*>(block);
  if (d->bAlive) ReleaseData(d);
}

int CmdTextTimeTaskCreate(AdvContext* context) {
  AdvArgs args(context);
  const AdvText text = args.Text();
  // The declarators are evaluated left to right, so the script's operands are taken as x, y,
  // width, height.
  const int32_t x = args.Int(), y = args.Int(), widthArg = args.Int(), height = args.Int();
  AdvGlyphRectDoneList().clear();
  AdvTextWindow& w = context->textWindow;
  // A second timed text ends the first.
  AdvTextTimedTaskFree(w);
  int ok = 0;
  const KuvHandle task =
      KuvTaskCreate(FirstStep, EndStep, sizeof(AdvTextTimeCheckData), &ok, 2, 0, "AdvTextTimeCheckTask");
  if (!ok || !task) {
    w.hTimedTask = 0;
    return 1;
  }
  w.hTimedTask = task;
  auto* d = static_cast<AdvTextTimeCheckData*>(KuvTaskGetTaskData(task));
  AdvSjisCopyCut(d->szText, sizeof d->szText, text.text.c_str());
  d->lX = x;
  d->lY = y;
  d->wFontSize = static_cast<uint16_t>(KuvFontGetFontSize());
  d->wFontType = static_cast<uint16_t>(KuvFontGetType());
  d->wFontEffect = static_cast<uint16_t>(KuvFontGetEffect());
  // Rounds the width up to a multiple of 4: 101 becomes 104, and 100 stays. The sprite and mask
  // get one font size more, so 104 with font size 24 makes a box of 128.
  const int32_t width = adv::WrapAdd(widthArg, 3) / 4 * 4;
  const int32_t boxWidth = adv::WrapAdd(width, d->wFontSize);
  d->hSprite = KuvSpriteCreate(KuvRenderGetActive(), AdvTextPowerOfTwo(boxWidth),
                               AdvTextPowerOfTwo(adv::WrapAdd(height, AdvTextLayoutGet().heightOffset)),
                               adv::WrapAdd(context->priorityBase, 4866));
  KuvSpriteSetPos(d->hSprite, static_cast<float>(x), static_cast<float>(y), 0);
  AdvGlyphMaskAlloc(boxWidth, height, d->wFontSize, 0, &d->mask);
  AdvTextColours colours{0, 0};
  KuvFontGetColor(&colours.text, &colours.edge);
  // Rendering leaves this text's rectangles in the shared list; they are copied under the sprite's
  // handle, then the previous list is restored for the message that owns it.
  std::vector<AdvGlyphRect> backup = AdvGlyphRectList();
  const AdvMarkupMask mask{&d->mask.lLineUnit, d->mask.lStride};
  d->lTextLength = AdvTextRenderMarkup(context, d->hSprite, d->szText, nullptr, nullptr, width, height, d->wFontSize,
                                       0, colours, &mask);
  TimedRects().emplace_back(d->hSprite, AdvGlyphRectList());
  AdvGlyphRectList() = std::move(backup);
  KuvSpriteViewCtrl(d->hSprite, 1);
  return 1;
}

int CmdTextTimeTaskFree(AdvContext* context) {
  AdvTextWindow& w = context->textWindow;
  if (!w.hTimedTask) return 1;
  // Copied first because AdvTextTimedTaskFree zeroes the field.
  const KuvHandle task = w.hTimedTask;
  AdvTextTimedTaskFree(w);
  KuvTaskReProcess(task);
  return 1;
}

int CmdTextTimeTaskReset(AdvContext* context) {
  AdvTextWindow& w = context->textWindow;
  if (!w.hTimedTask) return 1;
  auto* d = static_cast<AdvTextTimeCheckData*>(KuvTaskGetTaskData(w.hTimedTask));
  // Nothing is redrawn before the task's first step or during the pause between two reveals.
  if (!d || !d->bAlive || d->dwWaitTime != 0) return 1;
  int32_t pitch = 0, lines = 0;
  if (uint32_t* pixels = KuvSpriteLock(d->hSprite, &pitch, &lines)) {
    // Only the alpha byte is cleared, the colour stays: 0xFF102030 becomes 0x00102030.
    for (size_t i = 0, n = static_cast<size_t>(pitch) * lines; i < n; ++i) pixels[i] &= 0x00FFFFFFu;
    KuvSpriteUnlock(d->hSprite);
  }
  // The reveal skips rows below this mark as already drawn; their alpha has just been wiped, so
  // they must be drawn again.
  d->mask.lRevealedBelow = 0;
  AdvGlyphReveal(d->hSprite, &d->mask, d->lProgress);
  return 1;
}

int CmdTextAnimationSetMode(AdvContext* context) {
  AdvArgs args(context);
  // A reference to the shared mode, so the three values apply to whatever reads it next, not just
  // to the timed text.
  AdvTextRevealMode& mode = AdvTextRevealModeGet();
  mode.type = args.Int();
  mode.fade = args.Int();
  mode.spaceSkip = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text_animation_set_mode [type=%d,fade=%d,spaceskip=%d]", mode.type, mode.fade,
                 mode.spaceSkip);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x020019, "text_time_task_create", CmdTextTimeTaskCreate},
    {0x02001a, "text_time_task_free", CmdTextTimeTaskFree},
    {0x02001b, "text_time_task_reset", CmdTextTimeTaskReset},
    {0x02002f, "text_animation_set_mode", CmdTextAnimationSetMode},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace

// A task whose step never ran gets no end callback from the platform: its sprite and mask are
// released here.
void AdvTextTimedTaskFree(AdvTextWindow& w) {
  if (!w.hTimedTask) return;
  auto* d = static_cast<AdvTextTimeCheckData*>(KuvTaskGetTaskData(w.hTimedTask));
  // Must precede KuvTaskFree, as the data block belongs to the task.
  if (d && !d->bAlive) ReleaseData(d);
  KuvTaskFree(w.hTimedTask);
  w.hTimedTask = 0;
}
