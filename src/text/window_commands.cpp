// The window commands of group 0x02: creating the window, its pictures, showing, hiding,
// clearing, the name colours, the page mode and the window settings.
#include <algorithm>
#include <cstring>

#include "core/context.h"
#include "core/task_data.h"
#include "graphics/anim.h"
#include "graphics/image.h"
#include "graphics/layout.h"
#include "graphics/sprite_load.h"
#include "platform/font.h"
#include "platform/log.h"
#include "platform/sprite.h"
#include "platform/task.h"
#include "script/command.h"
#include "script/interpreter.h"
#include "script/operands.h"
#include "text/glyph_reveal.h"
#include "text/markup.h"
#include "text/text_peers.h"
#include "text/window_parts.h"
#include "util/int32.h"
#include "util/sjis.h"

namespace {

// Given as both x and y, it makes LoadPicture take the position from the loaded sprite.
constexpr int32_t kKeepPosition = 0x0FFFFFFF;

// Rounds up to a multiple of 4: 601 leaves 1, so 3 is added to give 604; 600 stays.
int32_t RoundWidth(int32_t width) {
  const int32_t r = width % 4;
  return r != 0 ? adv::WrapAdd(width, 4 - r) : width;
}

// Loads a window picture (frame or icon) into system image INDEX and places it as a button
// image is placed. Null when no sprite could be loaded (the fresh image is released).
AdvImage* LoadPicture(AdvContext* context, int32_t index, uint32_t operand, int32_t x, int32_t y, int32_t width,
                      int32_t height, int32_t priority) {
  char name[32] = {};
  AdvGetFileName(context, name, operand, true);
  AdvLayoutRecord layout{};
  const bool hasLayout = AdvLayoutFind(name, &layout) != 0;
  // A layout may name another picture file, which then replaces the name. The copy reads 32 bytes,
  // so szFile must be at least that long.
  if (hasLayout && layout.szFile[0]) std::memcpy(name, layout.szFile, sizeof name);
  // The copied bytes may fill the array without a terminator.
  name[sizeof name - 1] = 0;
  // System images have fixed indexes in these commands: 0 is the frame, n + 1 is icon n, 4 the
  // text, 5 the name and 6 the page. A new picture must not reuse one of them.
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_SYSTEM, index);
  if (!image) return nullptr;
  const uint32_t sprite = AdvSpriteLoadUnlocked(name, width, height, priority);
  if (!sprite) {
    AdvImageReleaseNow(image);
    return nullptr;
  }
  image->hSprite = sprite;
  uint32_t info[92] = {};
  KuvSpriteGetInfo(sprite, info);
  // Both must match; a single kKeepPosition is used as an ordinary coordinate.
  if (x == kKeepPosition && y == kKeepPosition) {
    x = static_cast<int32_t>(AdvTextInfoFloat(info, KUV_INFO_X));
    y = static_cast<int32_t>(AdvTextInfoFloat(info, KUV_INFO_Y));
  }
  AdvTextImageDress(image, info, x, y, hasLayout ? &layout : nullptr);
  image->lFileNo = static_cast<int32_t>(operand);
  // Reads as many bytes as szFileName holds, so that field must not be longer than the 32-byte
  // name.
  std::memcpy(image->szFileName, name, sizeof image->szFileName);
  if (hasLayout) AdvImageApplyLayout(image, layout, 0xFFFFFFFFu);
  KuvSpriteViewCtrl(sprite, 0);
  return image;
}

// Both handles are cleared, so the slot reads as empty to text_set_rect and
// text_set_icon_animation_time, which test them before use.
void ReleaseIcon(AdvContext* context, AdvTextIcon& icon) {
  AdvImageRelease(icon.lpImage);
  icon.lpImage = nullptr;
  if (icon.hAnimation) {
    KuvAnimationRelease(icon.hAnimation);
    if (context->sceneSkip) KuvTaskReProcess(icon.hAnimation);
  }
  icon.hAnimation = 0;
}

int CmdTextInit(AdvContext* context) {
  AdvArgs args(context);
  // Declarators are evaluated left to right, so the operands are taken in script order. Passing
  // the Int() calls as arguments of one function would lose that guarantee.
  const int32_t font = args.Int(), x = args.Int(), y = args.Int(), width = args.Int(), height = args.Int();
  const int32_t nameX = args.Int(), nameY = args.Int(), ruby = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text_init %d, %d, %d, %d, %d, %d, %d, %d", font, x, y, width, height, nameX, nameY,
                 ruby);
  AdvTextWindow& w = context->textWindow;
  w.lFontSize = font;
  w.lX = x;
  w.lY = y;
  w.lWidth = RoundWidth(width);
  w.lHeight = height;
  w.lNameX = nameX;
  w.lNameY = nameY;
  w.lRubySize = ruby;
  // -1 means no button group; 0 would name the first one.
  w.lButtonGroup = -1;
  // The pen starts at the window's upper left corner.
  w.lPenX = x;
  w.lPenY = y;
  w.bVisible = 0;
  // From here AdvTextWindowReady lets the other window commands through.
  w.bInit = 1;
  KuvFontSetFontSize(font);
  // The box is one character and its spacing wider than the text width: 601 is rounded to 604, and
  // with font 24 and spacing 2 the box is 630. The mask takes that size, the text sprite the next
  // power of two, 1024.
  const int32_t boxWidth = adv::WrapSum({w.lWidth, font, AdvTextLayoutGet().charSpace});
  AdvGlyphMaskAlloc(boxWidth, height, font, ruby, &w.mask);
  AdvTextCreateTextSprite(context, boxWidth, height);
  AdvTextCreateNameSprite(context);
  return 1;
}

// An index out of range is ignored and returns 1. A picture that can't be loaded returns 0 and
// leaves the slot empty, as the former icon is already gone.
int LoadIcon(AdvContext* context, int32_t n, uint32_t file, int32_t x, int32_t y) {
  AdvTextWindow& w = context->textWindow;
  if (n < 0 || n >= ADV_TEXT_ICONS) return 1;
  AdvTextIcon& icon = w.icons[n];
  // The old icon goes first because the new one is allocated under the same image index.
  ReleaseIcon(context, icon);
  // Each icon gets its own priority below the frame's number: icon 0 one less, icon 1 two less.
  AdvImage* image = LoadPicture(context, n + 1, file, x, y, 0, 0, ADV_TEXT_FRAME_PRIORITY - (n + 1));
  if (!image) return 0;
  icon.lpImage = image;
  icon.hAnimation = KuvAnimation(image->hSprite, 1, 100);
  return 1;
}

int CmdTextSetIcon(AdvContext* context) {
  AdvArgs args(context);
  const int32_t n = args.Int();
  const uint32_t file = static_cast<uint32_t>(args.Int());
  const int32_t x = args.Int(), y = args.Int();
  if (!AdvTextWindowReady(context, "text_set_icon")) return 0;
  char name[32] = {};
  // This name serves the trace line; LoadPicture resolves the operand again for itself.
  AdvGetFileName(context, name, file, false);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text_set_icon %d, %s, %d, %d", n, name, x, y);
  return LoadIcon(context, n, file, x, y);
}

int CmdTextHide(AdvContext* context) {
  AdvArgs args(context);
  const int32_t yield = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text_hide %d", yield);
  // A window that was never set up is no error here, unlike in text_show, which logs it and
  // returns 0.
  if (AdvFastSkipIs(context) || !context->textWindow.bInit) return 1;
  AdvSelectShow(context, 0);
  AdvTextWindowShow(context, 0);
  if (yield) context->vm.yield = 1;
  return 1;
}

int CmdTextShow(AdvContext* context) {
  AdvArgs args(context);
  const int32_t yield = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text_show %d", yield);
  if (AdvFastSkipIs(context)) return 1;
  if (!AdvTextWindowReady(context, "_text_show")) return 0;
  AdvSelectShow(context, 1);
  AdvTextWindowShow(context, 1);
  // The yield request is made after the window's state has changed, and not at all when fast skip
  // left early.
  if (yield) context->vm.yield = 1;
  return 1;
}

int CmdTextSetBtn(AdvContext* context) {
  AdvArgs args(context);
  const int32_t group = args.Int();
  if (!AdvTextWindowReady(context, "text_set_btn")) return 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text_set_btn %d", group);
  AdvTextWindow& w = context->textWindow;
  // Replaces just the low 16 bits. After text_init the word is 0xFFFFFFFF, so group 3 makes it
  // 0xFFFF0003, and group -1 makes it -1 again.
  w.lButtonGroup = static_cast<int32_t>((static_cast<uint32_t>(w.lButtonGroup) & 0xFFFF0000u) |
                                        (static_cast<uint32_t>(group) & 0xFFFFu));
  // The range test guards the array, since -1 is a usual value here.
  if (group >= 0 && group < ADV_BUTTON_GROUPS) context->buttons.groups[group].bLocked = 0;
  return 1;
}

// Everything of the window goes, the page image and the timed text included, and the record is
// left with no button group (a zeroed word would name group 0).
int CmdTextUninit(AdvContext* context) {
  if (!AdvTextWindowReady(context, "text_uninit")) return 0;
  AdvTextWindowUninit(context);
  return 1;
}

int CmdTextSetRect(AdvContext* context) {
  AdvArgs args(context);
  const int32_t part = args.Int(), width = args.Int(), height = args.Int(), x = args.Int(), y = args.Int();
  if (!AdvTextWindowReady(context, "text_set_rect")) return 0;
  AdvTextWindow& w = context->textWindow;
  if (part < 0 || part > ADV_TEXT_ICONS) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "text_set_rect : invalid param");
    return 0;
  }
  // Part 0 is the frame and part n is icon n - 1; the check above keeps the index inside the
  // array.
  const AdvImage* image = part == 0 ? w.lpFrame : w.icons[part - 1].lpImage;
  // A part without a picture is passed over and counts as success.
  if (!image || !image->hSprite) return 1;
  // The rectangle starts at 0, 0 and takes just the size; x and y go separately as the sprite's
  // offset.
  const int32_t rect[4] = {0, 0, width, height};
  KuvSpriteSetRect(image->hSprite, rect);
  KuvSpriteSetOffsetRect(image->hSprite, x, y);
  return 1;
}

int CmdTextClear(AdvContext* context) {
  if (!AdvTextWindowReady(context, "text_clear")) return 0;
  AdvTextWindow& w = context->textWindow;
  AdvTextPaint(context, w.lpText);
  AdvTextPaint(context, w.lpName);
  w.szName[0] = 0;
  w.szText[0] = 0;
  w.szVoice[0] = 0;
  // With dwText at 0 a later text_redraw finds no message and draws nothing.
  w.dwName = w.dwText = 0;
  w.dwContent = 0;
  w.lTextLength = 0;
  w.dwState = 0;
  // Outside page mode the page image and its collected text are left alone.
  if (w.lMode == ADV_TEXT_MODE_PAGE) {
    AdvTextPaint(context, w.lpPage);
    AdvTextPageClear(w);
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text_clear");
  return 1;
}

int CmdTextWindowSetAlpha(AdvContext* context) {
  AdvArgs args(context);
  const int32_t alpha = args.Int(), store = args.Int();
  if (!AdvTextWindowReady(context, "text_window_set_alpha")) return 0;
  // Stored as given, before the frame is looked at, so the setting is kept even when there is no
  // frame to change. The missing frame is then logged as an error, but the command returns 1.
  if (store) AdvTaskDataGet()->system.lTextWindowAlpha = alpha;
  AdvImage* frame = context->textWindow.lpFrame;
  KuvDebugPrintf(frame ? KUV_LOG_TRACE : KUV_LOG_ERROR, 0, "text_window_set_alpha %d, %d", alpha, store);
  if (frame) {
    // Alpha is the top byte and the other three stay: alpha 0x80 turns 0xFF123456 into 0x80123456.
    frame->t.dwColour = (frame->t.dwColour & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha & 0xFF) << 24);
    frame->t.colourOffset[0] = 0;
  }
  return 1;
}

int CmdTextSetIconAnimationTime(AdvContext* context) {
  AdvArgs args(context);
  const int32_t n = args.Int(), time = args.Int();
  // Indexes outside 0 to 3 are ignored before the window is checked, so they log nothing.
  if (n < 0 || n > 3) return 1;
  if (!AdvTextWindowReady(context, "text_set_icon_animation_time")) return 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text_set_icon_animation_time %d, %d", n, time);
  // Tested apart from the range above, as the icon array's size is its own constant.
  if (n < ADV_TEXT_ICONS && context->textWindow.icons[n].hAnimation)
    KuvAnimationSetTime(context->textWindow.icons[n].hAnimation, time);
  return 1;
}

int CmdIsTextVisible(AdvContext* context) {
  // Set before the check, so the script gets a result even when the window isn't initialised and
  // the command returns 0.
  AdvSetResult(context, context->textWindow.bVisible);
  return AdvTextWindowReady(context, "is_text_visible") ? 1 : 0;
}

int CmdTextSetBase(AdvContext* context) {
  AdvArgs args(context);
  const uint32_t file = static_cast<uint32_t>(args.Int());
  const int32_t x = args.Int(), y = args.Int(), store = args.Int();
  if (!AdvTextWindowReady(context, "text_set_base")) return 0;
  char name[32] = {};
  AdvGetFileName(context, name, file, false);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text_set_base %s, %d, %d, %d", name, x, y, store);
  AdvTextWindow& w = context->textWindow;
  // The former frame is gone before the new one is loaded, so a failed load returns 0 and leaves
  // the window without a frame. The null keeps text_window_set_alpha and text_set_rect off the
  // released image.
  AdvImageReleaseNow(w.lpFrame);
  w.lpFrame = nullptr;
  int32_t screenWidth = 0, screenHeight = 0;
  AdvScreenSize(&screenWidth, &screenHeight);
  AdvImage* image = LoadPicture(context, 0, file, x, y, screenWidth, screenHeight, ADV_TEXT_FRAME_PRIORITY);
  if (!image) return 0;
  w.lpFrame = image;
  // Reached after a successful load, so a picture that failed is never remembered. Just the value
  // 1 stores it, whereas text_window_set_alpha accepts any nonzero value.
  if (store == 1) AdvTaskDataGet()->system.lTextBaseFile = static_cast<int32_t>(file);
  AdvAnimStart(image->dwAnimeNo);
  return 1;
}

// Works without a window: the colours go into the system data, not the window record. All operands
// are read before the index is judged, and a bad index returns 0 with nothing changed.
int CmdTextSetColor(AdvContext* context) {
  AdvArgs args(context);
  const int32_t n = args.Int();
  const AdvText name = args.Text();
  const uint32_t text = static_cast<uint32_t>(args.Int()), edge = static_cast<uint32_t>(args.Int());
  if (n < 0 || n >= ADV_NAME_COLOR_COUNT) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "over : text_set_color %d", n);
    return 0;
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text_set_color %d, %s, %06X, %06X", n, name.text.c_str(), text, edge);
  AdvNameColor& entry = AdvTaskDataGet()->system.nameColor[n];
  // Clearing the whole entry keeps the tail of a longer former name from staying behind the new
  // one.
  std::memset(&entry, 0, sizeof entry);
  entry.bSet = 1;
  entry.dwTextColor = text;
  entry.dwEdgeColor = edge;
  entry.lNameLength = static_cast<int32_t>(AdvSjisCopyCut(entry.szName, sizeof entry.szName, name.text.c_str()));
  return 1;
}

// Redraws the current message whole, with backlog recording off.
int CmdTextRedraw(AdvContext* context) {
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text_redraw");
  AdvTextWindow& w = context->textWindow;
  // Stays on until the end of the function, so an early return added in between would leave the
  // backlog off.
  context->history.bRecordOff = 1;
  AdvGlyphRectList().clear();
  // Both 0 and kAdvNoOperand mean that there is no message; then nothing is drawn, though the
  // glyph rectangles are already cleared.
  if (w.bInit && w.dwText != kAdvNoOperand && w.dwText != 0) {
    w.lRevealTime = 0;
    if (w.lMode == ADV_TEXT_MODE_PAGE) {
      w.dwState = ADV_TEXT_CLICK_WAIT;
      AdvTextPaint(context, w.lpName);
      AdvTextPaint(context, w.lpText);
      AdvTextPaint(context, w.lpPage);
      int32_t screenWidth = 0, screenHeight = 0;
      AdvScreenSize(&screenWidth, &screenHeight);
      // The page is rendered again from its collected text, not from the dwText operand. The image
      // can be missing in page mode when set_text_mode couldn't create it.
      if (w.lpPage)
        AdvTextRenderMarkup(context, w.lpPage->hSprite, w.szPageText, nullptr, nullptr, w.lWidth, screenHeight,
                            w.lFontSize, w.lRubySize, AdvTextColours{w.dwColour, w.dwEdgeColour}, nullptr);
    } else {
      // The font's present colours become the message's starting colours and are put back after
      // the drawing, so colours changed while drawing don't stay with the font.
      KuvFontGetColor(&w.dwFontColour, &w.dwFontEdgeColour);
      w.dwColour = w.dwFontColour;
      w.dwEdgeColour = w.dwFontEdgeColour;
      AdvTextDrawName(context, w.dwName);
      AdvTextDrawNew(context, w.dwText);
      KuvFontSetColor(w.dwFontColour, w.dwFontEdgeColour);
      // Comes after the drawing and goes 64 beyond the text length, so the message appears whole
      // and isn't revealed step by step.
      if (w.lpText) AdvGlyphReveal(w.lpText->hSprite, &w.mask, adv::WrapAdd(w.lTextLength, 64));
    }
    AdvTextIconPlace(context);
  }
  context->history.bRecordOff = 0;
  return 1;
}

int CmdSetTextMode(AdvContext* context) {
  AdvArgs args(context);
  const int32_t mode = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_text_mode %d", mode);
  if (mode < 0 || mode > 2) return 1;
  AdvTextWindow& w = context->textWindow;
  // Stored before the page image is made, so a failure below returns 0 with the mode changed and
  // lpPage null.
  w.lMode = mode;
  // Done in each valid mode: choosing page mode again builds a new page image, and leaving it
  // drops the old one.
  AdvImageReleaseNow(w.lpPage);
  w.lpPage = nullptr;
  if (mode == ADV_TEXT_MODE_PAGE) {
    int32_t screenWidth = 0, screenHeight = 0;
    AdvScreenSize(&screenWidth, &screenHeight);
    AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_SYSTEM, 6);
    if (!image) return 0;
    image->hSprite =
        KuvSpriteCreate(context->renderer, screenWidth, screenHeight, AdvTextWindowSettingsGet().lSpritePriority);
    if (!image->hSprite) {
      AdvImageReleaseNow(image);
      return 0;
    }
    KuvSpriteViewCtrl(image->hSprite, 0);
    // Uses the position recorded by text_init_visualnovelmode, which doesn't move an existing page
    // image itself. That command therefore has to run before this one.
    AdvTextImagePlace(image, w.lPageX, w.lPageY);
    w.lpPage = image;
    return 1;
  }
  // The page rectangle is forgotten here, so a return to page mode needs text_init_visualnovelmode
  // again for a position other than 0, 0.
  w.lPageX = w.lPageY = w.lPageWidth = w.lPageHeight = 0;
  AdvTextPageClear(w);
  AdvTextImagePlace(w.lpName, w.lNameX, w.lNameY);
  AdvTextImagePlace(w.lpText, w.lX, w.lY);
  return 1;
}

// Records the rectangle and clears the collected page; the page image is made later by
// set_text_mode.
int CmdTextInitVisualnovelmode(AdvContext* context) {
  AdvArgs args(context);
  const int32_t x = args.Int(), y = args.Int(), width = args.Int(), height = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text_init_visualnovelmode %d, %d, %d, %d", x, y, width, height);
  AdvTextWindow& w = context->textWindow;
  w.lPageX = x;
  w.lPageY = y;
  w.lPageWidth = width;
  w.lPageHeight = height;
  AdvTextPageClear(w);
  return 1;
}

int CmdTextSetIconMode(AdvContext* context) {
  AdvArgs args(context);
  const int32_t mode = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text_set_icon_mode %d", mode);
  // Other values leave the present mode as it is, without an error line.
  if (mode == 0 || mode == 1) context->textWindow.lIconMode = mode;
  return 1;
}

int CmdTextVnBr(AdvContext* context) {
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text_vn_br");
  // Changes the stored page text and draws nothing itself; text_redraw renders that text.
  AdvTextAppend(context->textWindow.szPageText, sizeof context->textWindow.szPageText, "<br>");
  return 1;
}

int CmdTextSetPaintColor(AdvContext* context) {
  AdvArgs args(context);
  const uint32_t colour = static_cast<uint32_t>(args.Int());
  AdvTextWindowSettings& s = AdvTextWindowSettingsGet();
  // The script receives the former colour, read before it is overwritten, so it can restore it
  // later.
  AdvSetResult(context, static_cast<int32_t>(s.dwPaintColour));
  s.dwPaintColour = colour;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text_set_paint_color [color=%08X(h)]", colour);
  return 1;
}

int CmdTextSetSpriteFormat(AdvContext* context) {
  AdvArgs args(context);
  // Takes effect on the text, name and page sprites created from now on; existing ones aren't
  // touched.
  AdvTextWindowSettingsGet().lSpritePriority = args.Int();
  return 1;
}

int CmdTextSetExternal(AdvContext* context) {
  AdvArgs args(context);
  const int32_t flag = args.Int();
  // As with the paint colour, the result is the former value and must be read first.
  AdvSetResult(context, context->textWindow.bExternal);
  context->textWindow.bExternal = flag;
  return 1;
}

// Changes the sizes alone. The mask and the sprites keep the dimensions text_init gave them,
// position and pen stay, and bInit isn't set, so this doesn't replace text_init.
int CmdTextInitEx(AdvContext* context) {
  AdvArgs args(context);
  const int32_t font = args.Int(), width = args.Int(), height = args.Int(), ruby = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text_init_ex %d, %d, %d, %d", font, width, height, ruby);
  AdvTextWindow& w = context->textWindow;
  w.lFontSize = font;
  w.lWidth = RoundWidth(width);
  w.lHeight = height;
  w.lRubySize = ruby;
  KuvFontSetFontSize(font);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x020000, "text_init", CmdTextInit},
    {0x020001, "text_set_icon", CmdTextSetIcon},
    {0x020003, "text_hide", CmdTextHide},
    {0x020004, "text_show", CmdTextShow},
    {0x020005, "text_set_btn", CmdTextSetBtn},
    {0x020006, "text_uninit", CmdTextUninit},
    {0x020007, "text_set_rect", CmdTextSetRect},
    {0x020008, "text_clear", CmdTextClear},
    {0x02000b, "text_window_set_alpha", CmdTextWindowSetAlpha},
    {0x02000e, "text_set_icon_animation_time", CmdTextSetIconAnimationTime},
    {0x020015, "is_text_visible", CmdIsTextVisible},
    {0x020016, "text_set_base", CmdTextSetBase},
    {0x02001c, "text_set_color", CmdTextSetColor},
    {0x02001d, "text_redraw", CmdTextRedraw},
    {0x02001e, "set_text_mode", CmdSetTextMode},
    {0x02001f, "text_init_visualnovelmode", CmdTextInitVisualnovelmode},
    {0x020020, "text_set_icon_mode", CmdTextSetIconMode},
    {0x020021, "text_vn_br", CmdTextVnBr},
    {0x020031, "text_set_paint_color", CmdTextSetPaintColor},
    {0x020033, "text_set_sprite_format", CmdTextSetSpriteFormat},
    {0x020037, "text_set_external", CmdTextSetExternal},
    {0x020043, "text_init_ex", CmdTextInitEx},
};
// Built during static initialisation, which hands the table over without a call from elsewhere in
// these commands.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace

// The guard for commands that need text_init first. NAME appears just in the error line.
bool AdvTextWindowReady(AdvContext* context, const char* name) {
  if (context->textWindow.bInit) return true;
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "text initialize error : %s", name);
  return false;
}

// The smallest power of two not below N: 630 gives 1024 and 1024 stays. Zero and negative sizes
// give 1, and the cap at 1 << 30 keeps the shift from overflowing.
int32_t AdvTextPowerOfTwo(int32_t n) {
  int32_t p = 1;
  while (p < n && p < (1 << 30)) p <<= 1;
  return p;
}

bool AdvTextCreateTextSprite(AdvContext* context, int32_t width, int32_t height) {
  AdvTextWindow& w = context->textWindow;
  AdvImageRelease(w.lpText);
  // Assigned before the test, so a failed allocation leaves null and not the released image.
  w.lpText = AdvImageAlloc(ADV_IMAGE_KIND_SYSTEM, 4);
  if (!w.lpText) return false;
  w.lpText->hSprite = KuvSpriteCreate(context->renderer, AdvTextPowerOfTwo(width), AdvTextPowerOfTwo(height),
                                      AdvTextWindowSettingsGet().lSpritePriority);
  if (w.lpText->hSprite) KuvSpriteViewCtrl(w.lpText->hSprite, 0);
  AdvTextImagePlace(w.lpText, w.lX, w.lY);
  // False can also mean that the image exists without a sprite; it stays in lpText with hSprite 0,
  // already placed.
  return w.lpText->hSprite != 0;
}

bool AdvTextCreateNameSprite(AdvContext* context) {
  AdvTextWindow& w = context->textWindow;
  AdvImageRelease(w.lpName);
  w.lpName = AdvImageAlloc(ADV_IMAGE_KIND_SYSTEM, 5);
  if (!w.lpName) return false;
  // The size is fixed and already a power of two each way, so it needs no rounding and doesn't
  // follow the font size.
  w.lpName->hSprite = KuvSpriteCreate(context->renderer, 1024, 64, AdvTextWindowSettingsGet().lSpritePriority);
  if (w.lpName->hSprite) KuvSpriteViewCtrl(w.lpName->hSprite, 0);
  AdvTextImagePlace(w.lpName, w.lNameX, w.lNameY);
  return w.lpName->hSprite != 0;
}
