// The renderer with the engine's state, and the layout settings commands of group 0x02.
#include <algorithm>

#include "core/context.h"
#include "platform/log.h"
#include "script/command.h"
#include "script/interpreter.h"
#include "text/markup.h"
#include "text/text_window.h"

int32_t AdvTextRenderMarkup(AdvContext* context, KuvHandle sprite, const char* text, int32_t* penX, int32_t* penY,
                            int32_t width, int32_t height, int32_t fontSize, int32_t rubySize,
                            AdvTextColours colours, const AdvMarkupMask* mask) {
  AdvMarkupEnv env;
  env.fastSkip = context ? AdvFastSkipIs(context) : false;
  env.layout = AdvTextLayoutGet();
  env.reveal = AdvTextRevealModeGet();
  if (context) {
    // Every drawing clears enter-allowed; links are recorded only while the backlog page is closed.
    AdvTipsState& tips = context->tips;
    env.links.enterAllowed = &tips.bEnterAllowed;
    if (!context->history.bPageOpen) {
      env.links = AdvMarkupLinks{tips.entries, &tips.lNextIndex, &tips.bEnterAllowed, &tips.bLeaveAllowed,
                                 tips.bColourOn != 0, tips.dwTipsTextColour, tips.dwTipsEdgeColour};
    }
  }
  return AdvTextRenderMarkupEx(env, sprite, text, penX, penY, width, height, fontSize, rubySize, colours, mask);
}

namespace {

// Layout settings stay within this range so that no sum of pixels can overflow.
constexpr int32_t kLayoutLimit = 1 << 16;
int32_t LayoutValue(int32_t v) { return std::clamp(v, -kLayoutLimit, kLayoutLimit); }

int CmdTextSetLineInterval(AdvContext* context) {
  AdvArgs args(context);
  const int32_t interval = LayoutValue(args.Int());
  const int32_t widthOffset = LayoutValue(args.Int());
  const int32_t heightOffset = LayoutValue(args.Int());
  AdvTextLayout& layout = AdvTextLayoutGet();
  AdvSetResult(context, layout.lineInterval);
  layout.lineInterval = interval;
  layout.widthOffset = widthOffset;
  layout.heightOffset = heightOffset;
  // The message window's line sweep steps by the new line height (without the edge term).
  AdvTextWindowLineHeightSet(context, interval);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text_set_line_interval [interval=%d widthOffset=%d heightOffset=%d]", interval,
                 widthOffset, heightOffset);
  return 1;
}

int CmdTextSetCharSpace(AdvContext* context) {
  AdvArgs args(context);
  const int32_t spacing = LayoutValue(args.Int());
  AdvSetResult(context, AdvTextLayoutGet().charSpace);
  AdvTextLayoutGet().charSpace = spacing;
  return 1;
}

int CmdTextSetStepMode(AdvContext* context) {
  AdvArgs args(context);
  const int32_t mode = args.Int();
  AdvSetResult(context, AdvTextLayoutGet().stepMode);
  AdvTextLayoutGet().stepMode = mode;
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x020032, "text_set_line_interval", CmdTextSetLineInterval},
    {0x02003c, "text_set_char_space", CmdTextSetCharSpace},
    {0x02003d, "text_set_step_mode", CmdTextSetStepMode},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
