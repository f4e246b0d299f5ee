// The message window's operations: show and hide, the special buttons, the click-wait icons,
// the name colours, the visual-novel page and the release.
#include "text/text_window.h"

#include <algorithm>
#include <cstring>

#include "core/context.h"
#include "core/task_data.h"
#include "graphics/image.h"
#include "graphics/layout.h"
#include "graphics/sprite_load.h"
#include "platform/font.h"
#include "platform/log.h"
#include "platform/sprite.h"
#include "platform/task.h"
#include "script/interpreter.h"
#include "text/glyph_reveal.h"
#include "text/markup.h"
#include "text/text_peers.h"
#include "text/window_parts.h"
#include "util/int32.h"

namespace {

// Indices into a button group's lSpecial array.
enum { kSpecialVoice = 2, kSpecialName = 3, kSpecialRecord = 4, kSpecialVoice2 = 5 };
// Index of the system memory word that selects the button rules in AdvTextWindowButtons.
enum { kSpecialButtonSwitch = 510 };

void View(const AdvImage* image, int show) {
  if (image && image->hSprite) KuvSpriteViewCtrl(image->hSprite, show);
}

// Correction added to the ruby size in line steps: one more with the ruby flag, two less without
// it.
int32_t RubyStep() { return AdvTextLayoutGet().rubyFlag ? 1 : -2; }
int32_t EffectTerm() { return KuvFontGetEffect() == 3 ? 2 : 0; }

// Special button N of the attached group, or -1.
int SpecialButton(const AdvContext* context, int group, int n) {
  // GROUP must already be a valid index. An unset or out-of-range entry becomes -1, which the
  // callers and VoiceRule treat as no button.
  const int32_t b = context->buttons.groups[group].lSpecial[n];
  return b >= 0 && b < ADV_BUTTONS_PER_GROUP ? b : -1;
}

// A message with a voice name gets an enabled button in row 0 when its content has a voice, or a
// disabled one in row 3 when it has not. Without a voice name the row is reset.
void VoiceRule(AdvContext* context, int group, int button) {
  if (button < 0) return;
  const AdvTextWindow& w = context->textWindow;
  if (w.szVoice[0]) {
    const bool voiced = (w.dwContent & ADV_TEXT_HAS_VOICE) != 0;
    AdvButtonSetState(context, group, button, voiced ? 1 : 0, voiced ? 0 : 3);
  } else {
    AdvButtonResetRow(context, group, button);
  }
}

}  // namespace

AdvTextWindowSettings& AdvTextWindowSettingsGet() {
  // Built on the first call and shared by reference, so a setting changed by a command holds for
  // later messages too.
  static AdvTextWindowSettings settings{0, ADV_TEXT_PRIORITY_DEFAULT, 0, 0, 0};
  return settings;
}

int AdvTextAttachedGroup(const AdvTextWindow& w) {
  // The group is in the lower 16 bits. The -1 stored by a release becomes 0xFFFF, which is past
  // the last group and gives -1 again.
  const int32_t g = w.lButtonGroup & 0xFFFF;
  return g < ADV_BUTTON_GROUPS ? g : -1;
}

// Integer and float positions are kept in step; changing one alone would leave the image with two
// different places.
void AdvTextImagePlace(AdvImage* image, int32_t x, int32_t y) {
  if (!image) return;
  image->t.pos[0] = x;
  image->t.pos[1] = y;
  image->t.fpos[0] = static_cast<float>(x);
  image->t.fpos[1] = static_cast<float>(y);
}

float AdvTextInfoFloat(const uint32_t* info, int word) {
  float f;
  // Copies the bits without converting the value: the word 0x3F800000 becomes 1.0.
  std::memcpy(&f, &info[word], sizeof f);
  return f;
}

// IMAGE must not be null, and INFO must reach word 18 and the colour word. Without a layout the
// image keeps the offsets it had.
void AdvTextImageDress(AdvImage* image, const uint32_t* info, int32_t x, int32_t y, const AdvLayoutRecord* layout) {
  AdvTextImagePlace(image, x, y);
  if (layout) {
    image->t.posOffset[0] = layout->lX;
    image->t.posOffset[1] = layout->lY;
    image->t.fposOffset[0] = static_cast<float>(layout->lX);
    image->t.fposOffset[1] = static_cast<float>(layout->lY);
  }
  for (int i = 0; i < 3; ++i) {
    // Words 16 to 18 hold the three rotations as floats; the integer copy drops the fraction, so
    // 1.9 becomes 1.
    image->t.frotation[i] = AdvTextInfoFloat(info, 16 + i);
    image->t.rotation[i] = static_cast<int32_t>(image->t.frotation[i]);
  }
  if (layout && (layout->dwFlags & ADV_LAYOUT_SCALE)) {
    // The layout gives a percentage for both axes, so 150 becomes 1.5; otherwise words 14 and 15
    // scale the axes separately.
    image->t.scale[0] = image->t.scale[1] = static_cast<float>(layout->lScale) / 100.0f;
  } else {
    image->t.scale[0] = AdvTextInfoFloat(info, 14);
    image->t.scale[1] = AdvTextInfoFloat(info, 15);
  }
  image->t.dwColour = info[KUV_INFO_COLOR];
}

// Records the font's present colours both as the current ones and as the base that
// AdvTextRestoreFontColours returns to after a speaker's colours.
void AdvTextReadFontColours(AdvTextWindow& w) {
  KuvFontGetColor(&w.dwFontColour, &w.dwFontEdgeColour);
  w.dwColour = w.dwFontColour;
  w.dwEdgeColour = w.dwFontEdgeColour;
}

void AdvTextRestoreFontColours(AdvTextWindow& w) {
  w.dwColour = w.dwFontColour;
  w.dwEdgeColour = w.dwFontEdgeColour;
  KuvFontSetColor(w.dwColour, w.dwEdgeColour);
}

void AdvTextPaint(AdvContext* context, const AdvImage* image) {
  if (!image || !image->hSprite || AdvFastSkipIs(context)) return;
  KuvSpritePaint(image->hSprite, nullptr, AdvTextWindowSettingsGet().dwPaintColour);
}

// CAPACITY must be at least 1. Text that does not fit is cut by bytes and the result stays
// terminated: "abcde" in 8 bytes takes two bytes of "xyz" and becomes "abcdexy".
void AdvTextAppend(char* destination, size_t capacity, const char* text) {
  const size_t used = strnlen(destination, capacity - 1);
  const size_t n = std::min(std::strlen(text), capacity - 1 - used);
  std::memcpy(destination + used, text, n);
  destination[used + n] = 0;
}

void AdvTextWindowShow(AdvContext* context, int show) {
  AdvTextWindow& w = context->textWindow;
  w.bVisible = show;
  const int group = AdvTextAttachedGroup(w);
  // Switches the whole group; AdvTextWindowButtons at the end then corrects the special buttons,
  // so it has to run after this.
  if (group >= 0) AdvButtonView(context, group, -1, show);
  View(w.lpText, show);
  View(w.lpName, w.lMode == ADV_TEXT_MODE_NO_NAME ? 0 : show);
  View(w.lpPage, show);
  View(w.lpFrame, show);
  AdvFaceShow(context, show);
  const AdvTextIcon& icon = w.icons[std::clamp(w.lIcon, 0, ADV_TEXT_ICONS - 1)];
  if (!show) View(icon.lpImage, 0);
  // The icon returns only during a click wait; hiding takes it away in whatever state the message
  // is.
  if (show && (w.dwState & ADV_TEXT_CLICK_WAIT)) View(icon.lpImage, 1);
  if (show) AdvTextWindowButtons(context);
}

void AdvTextWindowButtons(AdvContext* context) {
  AdvTextWindow& w = context->textWindow;
  const int group = AdvTextAttachedGroup(w);
  if (group < 0 || !context->buttons.groups[group].bInit) return;
  // The name counts as shown only when the mode, the stored name and the content bit agree.
  const bool nameShown = w.lMode == ADV_TEXT_MODE_NORMAL && w.szName[0] && (w.dwContent & ADV_TEXT_HAS_NAME);
  const int nameButton = SpecialButton(context, group, kSpecialName);
  const int voiceButton = SpecialButton(context, group, kSpecialVoice);
  const int recordButton = SpecialButton(context, group, kSpecialRecord);
  if (nameButton >= 0) AdvButtonView(context, group, nameButton, nameShown ? 1 : 0);
  const int32_t special = context->systemMemory[kSpecialButtonSwitch];
  // With the switch set, voice and record buttons change state but are not hidden, even without a
  // name. Bit 2 brings in the second voice button as well.
  if (special) {
    if (nameShown && nameButton >= 0) AdvButtonSetState(context, group, nameButton, w.szVoice[0] ? 1 : 0, 0);
    if (special & 2) VoiceRule(context, group, SpecialButton(context, group, kSpecialVoice2));
    VoiceRule(context, group, voiceButton);
    VoiceRule(context, group, recordButton);
    return;
  }
  // With the switch at 0 these buttons depend on the name: no shown name hides them, even if the
  // message has a voice.
  for (int button : {voiceButton, recordButton}) {
    if (button < 0) continue;
    if (nameShown) {
      VoiceRule(context, group, button);
    } else {
      AdvButtonView(context, group, button, 0);
    }
  }
}

void AdvTextIconSelect(AdvContext* context, int n) {
  AdvTextWindow& w = context->textWindow;
  if (n < 0 || n >= ADV_TEXT_ICONS) return;
  AdvTextIcon& current = w.icons[std::clamp(w.lIcon, 0, ADV_TEXT_ICONS - 1)];
  // Without a picture for the current icon the selection does not change.
  if (!current.lpImage) return;
  // The old icon is hidden before lIcon moves, since later calls reach only the selected one.
  View(current.lpImage, 0);
  w.lIcon = n;
  const AdvTextIcon& icon = w.icons[n];
  if (icon.lpImage && w.bVisible) {
    if (w.bExternal) KuvDebugPrintf(KUV_LOG_NOTICE, 0, "bExternal = 1 : %s", w.szText);
    // Icons 1 and 2 show at once in the normal and nameless modes, while icon 0 has to wait for
    // the click wait. An external window shows none of them here.
    const bool modeIcon = (n == 1 || n == 2) && (w.lMode == ADV_TEXT_MODE_NORMAL || w.lMode == ADV_TEXT_MODE_NO_NAME);
    const bool waitIcon = n == 0 && (w.dwState & ADV_TEXT_CLICK_WAIT);
    if (!w.bExternal && (modeIcon || waitIcon)) View(icon.lpImage, 1);
  }
  AdvVoiceCallEnd(context);
}

void AdvTextIconPlace(AdvContext* context) {
  if (AdvFastSkipIs(context)) return;
  AdvTextWindow& w = context->textWindow;
  const int32_t widthOffset = AdvTextLayoutGet().widthOffset;
  // The window's sizes and positions come from the script: the sums wrap.
  const int32_t rubyTerm = adv::WrapAdd(w.lRubySize, AdvTextLayoutGet().rubyFlag ? 4 : 0);
  int32_t x = 0, y = 0;
  // In other icon modes x and y stay 0, which clears offsets left from an earlier message.
  if (w.lIconMode == 1) {
    if (w.lMode == ADV_TEXT_MODE_PAGE) {
      x = adv::WrapAdd(w.lPagePenX, widthOffset);
      y = adv::WrapAdd(w.lPagePenY, rubyTerm);
    } else {
      x = adv::WrapSum({w.lX, w.lPenX, widthOffset});
      y = adv::WrapSum({w.lY, w.lPenY, rubyTerm});
      // The pen is past the right edge and another line fits, so the icon goes to the start of the
      // next line. With width 400, height 100, font 24, no ruby term, pen (410, 30) and window
      // (50, 300), it lands at (50, 354).
      if (w.lPenX > w.lWidth && w.lHeight >= adv::WrapSum({w.lFontSize, rubyTerm, w.lPenY})) {
        x = w.lX;
        y = adv::WrapSum({y, w.lFontSize, rubyTerm});
      }
    }
  }
  for (AdvTextIcon& icon : w.icons) {
    // Icons are expected to be filled from the front; those after the first gap are not placed.
    if (!icon.lpImage) break;
    icon.lpImage->t.posOffset[0] = x;
    icon.lpImage->t.posOffset[1] = y;
    icon.lpImage->t.fposOffset[0] = static_cast<float>(x);
    icon.lpImage->t.fposOffset[1] = static_cast<float>(y);
  }
}

// The first matching entry wins, and an unknown name leaves the colours as they are. The base font
// colours are not touched, so AdvTextRestoreFontColours can undo this.
void AdvTextColorByName(AdvContext* context, const char* name) {
  AdvTaskData* data = AdvTaskDataGet();
  if (!data || !name) return;
  const size_t length = std::strlen(name);
  for (const AdvNameColor& entry : data->system.nameColor) {
    if (!entry.bSet || entry.lNameLength < 0 || static_cast<size_t>(entry.lNameLength) != length) continue;
    // The length test keeps memcmp inside szName. Comparing by length also lets a name fill the
    // whole field without a terminator.
    if (length > sizeof entry.szName || std::memcmp(entry.szName, name, length) != 0) continue;
    AdvTextWindow& w = context->textWindow;
    w.dwColour = entry.dwTextColor;
    w.dwEdgeColour = entry.dwEdgeColor;
    KuvFontSetColor(w.dwColour, w.dwEdgeColour);
    return;
  }
}

// Resets the stored text and the pens but not the picture; AdvTextVnPageAppend repaints that right
// after calling this.
void AdvTextPageClear(AdvTextWindow& w) {
  w.bNameLine = 0;
  w.lLastTextX = w.lLastTextBottom = 0;
  w.lPagePenX = w.lPagePenY = 0;
  std::memset(w.szPageText, 0, sizeof w.szPageText);
}

// Redraws the earlier messages into the page picture, then places the new message's own picture
// below them. The new text is appended to szPageText after the drawing, so it enters the page
// picture on the next call.
void AdvTextVnPageAppend(AdvContext* context) {
  AdvTextWindow& w = context->textWindow;
  if (!w.lpPage || !w.lpText) return;
  const AdvTextLayout& layout = AdvTextLayoutGet();
  int32_t rect[4] = {0, 0, 0, 0};
  KuvSpriteGetRect(w.lpText->hSprite, rect);
  const uint32_t needed = static_cast<uint32_t>(adv::WrapSum(
      {adv::WrapSub(w.lLastTextBottom, rect[1]), w.lFontSize, w.lPageY, layout.lineInterval, rect[3]}));
  // Starts a new page when the message would not fit. A last bottom of 200, rect[1] 0, font 24,
  // page y 20, interval 4 and rect[3] 60 need 308, too much for a height of 300. The comparison is
  // unsigned, so a negative sum also clears.
  if (needed > static_cast<uint32_t>(w.lPageHeight)) AdvTextPageClear(w);

  AdvTextPaint(context, w.lpPage);
  const AdvTextWindowSettings& settings = AdvTextWindowSettingsGet();
  AdvTextColours colours{w.dwColour, w.dwEdgeColour};
  if (settings.bReadColours) colours = {settings.dwReadColour, settings.dwReadEdgeColour};
  KuvFontSetColor(colours.text, colours.edge);
  int32_t screenWidth = 0, screenHeight = 0;
  AdvScreenSize(&screenWidth, &screenHeight);
  int32_t penY = 0;
  // Leaves in penY the place where the old text ends, from which the new message is positioned.
  AdvTextRenderMarkup(context, w.lpPage->hSprite, w.szPageText, nullptr, &penY, w.lWidth, screenHeight, w.lFontSize,
                      w.lRubySize, colours, nullptr);
  int32_t y = adv::WrapAdd(w.lPageY, penY);
  const int32_t x = w.lPageX;
  // Puts the window's own colours back into the font after the old text was drawn in the read
  // colours.
  if (settings.bReadColours) KuvFontSetColor(w.dwColour, w.dwEdgeColour);

  // Each "<br>" added to the stored text below needs a matching step in y, or the next redraw
  // would put the text elsewhere than it stands now.
  const int32_t lineStep = adv::WrapSum({w.lFontSize, w.lRubySize, RubyStep(), layout.lineInterval, EffectTerm()});
  if (w.dwName != kAdvNoOperand) {
    // Remembered so that the first message without a name that follows gets one extra line break,
    // setting it apart from the speaker's text.
    w.bNameLine = 1;
    if (w.szPageText[0]) {
      AdvTextAppend(w.szPageText, sizeof w.szPageText, "<br>");
      y = adv::WrapAdd(y, lineStep);
    }
    if (w.lRubySize) y = adv::WrapSum({y, w.lRubySize, RubyStep()});
    AdvTextImagePlace(w.lpName, x, y);
    AdvTextAppend(w.szPageText, sizeof w.szPageText, w.szName);
    AdvTextAppend(w.szPageText, sizeof w.szPageText, "<br>");
    y = adv::WrapSum({y, w.lFontSize, layout.lineInterval, EffectTerm()});
  } else if (w.bNameLine) {
    w.bNameLine = 0;
    AdvTextAppend(w.szPageText, sizeof w.szPageText, "<br>");
    y = adv::WrapAdd(y, lineStep);
  }
  AdvTextImagePlace(w.lpText, x, y);
  AdvTextAppend(w.szPageText, sizeof w.szPageText, w.szText);
  AdvTextAppend(w.szPageText, sizeof w.szPageText, "<br>");
  AdvTextAppend(w.szPageText, sizeof w.szPageText, "<reset>");
  // The message's pen moved into page coordinates; AdvTextIconPlace reads it in page mode.
  w.lPagePenX = adv::WrapAdd(w.lPenX, x);
  w.lPagePenY = adv::WrapAdd(w.lPenY, y);
  w.lLastTextX = x;
  // Feeds the height check of the next call: y 120, rect[1] 0 and rect[3] 60 give 180.
  w.lLastTextBottom = adv::WrapAdd(adv::WrapSub(y, rect[1]), rect[3]);
}

namespace {

// Frees the timed task, the pictures and the reveal mask and zeroes the record, with no button
// group (a zeroed word would name group 0). RELEASE_ICON releases each icon's picture.
void FreeWindow(AdvContext* context, int (*release_icon)(AdvImage*)) {
  AdvTextWindow& w = context->textWindow;
  AdvTextTimedTaskFree(w);
  AdvImageReleaseNow(w.lpFrame);
  for (AdvTextIcon& icon : w.icons) {
    if (icon.hAnimation) KuvAnimationRelease(icon.hAnimation);
    release_icon(icon.lpImage);
  }
  AdvImageReleaseNow(w.lpName);
  AdvImageReleaseNow(w.lpText);
  AdvImageReleaseNow(w.lpPage);
  AdvGlyphMaskFree(&w.mask);
  // Has to follow the releases above, because it wipes the handles and pointers they need.
  std::memset(&w, 0, sizeof w);
  w.lButtonGroup = -1;
}

}  // namespace

void AdvTextWindowRelease(AdvContext* context) { FreeWindow(context, AdvImageReleaseNow); }

// Differs from AdvTextWindowRelease only in the icons, whose pictures go through AdvImageRelease;
// the other pictures are released the same way.
void AdvTextWindowUninit(AdvContext* context) { FreeWindow(context, AdvImageRelease); }

// Frees the whole window record, not just its sprites.
void AdvTextWindowReleaseSprites(AdvContext* context) { AdvTextWindowRelease(context); }

int AdvTextWindowVisible(const AdvContext* context) { return context->textWindow.bVisible; }

void AdvTextWindowAdvanceClear(AdvContext* context) { context->textWindow.bAdvance = 0; }

void AdvLogNameVoice() {
  AdvContext* context = AdvContextGet();
  if (!context) return;
  const AdvTextWindow& w = context->textWindow;
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "name=%s / voice=%s / %s", w.szName, w.szVoice, w.szText);
}

void AdvTextWindowLineHeightSet(AdvContext* context, int32_t interval) {
  AdvTextWindow& w = context->textWindow;
  // Computed from the sizes at the time of the call, so a later change of font or ruby size needs
  // another call.
  w.mask.lLineHeight = adv::WrapSum({interval, w.lFontSize, AdvTextRubyLine(w.lRubySize)});
}
