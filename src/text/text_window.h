// The message window: the record, its sprites and icons, showing and hiding, the click-wait icon
// placement, the visual-novel page, the speaker-name colours and the window's save block.
#pragma once
#include <cstdint>

#include "platform/api.h"

struct AdvContext;
struct AdvImage;

enum {
  ADV_TEXT_WINDOW_TEXT_SIZE = 4096,
  ADV_TEXT_WINDOW_NAME_SIZE = 260,
  ADV_TEXT_WINDOW_VOICE_SIZE = 32,
  ADV_TEXT_ICONS = 3,
  ADV_TEXT_PRIORITY_DEFAULT = 4867,
  ADV_TEXT_FRAME_PRIORITY = 4871,
};

// The "none" text or file operand.
constexpr uint32_t kAdvNoOperand = 0x0FFFFFFF;

// Window modes.
enum { ADV_TEXT_MODE_NORMAL = 0, ADV_TEXT_MODE_PAGE = 1, ADV_TEXT_MODE_NO_NAME = 2 };

// State flags of the message cycle.
enum : uint32_t {
  ADV_TEXT_REVEALING = 0x1,
  ADV_TEXT_CLICK_WAIT = 0x2,
  ADV_TEXT_TIMED_WAIT = 0x4,
  ADV_TEXT_END_ON_REVEAL = 0x8,
  ADV_TEXT_END_NEXT_FRAME = 0x10,
  ADV_TEXT_KIND_PLAIN = 0x10000,
  ADV_TEXT_KIND_W = 0x20000,
  ADV_TEXT_KIND_WHOLE = 0x40000,
  ADV_TEXT_KIND_N = 0x80000,
};

// Content bits.
enum : uint32_t { ADV_TEXT_HAS_NAME = 1, ADV_TEXT_HAS_VOICE = 2 };

// The reveal mask of one text sprite: the drawn alpha saved away and an order per pixel.
struct AdvGlyphMask {
  int32_t bActive;        // 1 after a capture; while 0 a reveal does nothing
  uint8_t* lpAlpha;       // stride x rows saved alpha bytes
  uint16_t* lpOrder;      // stride x rows order values
  int32_t lStride;        // sprite width rounded up to a multiple of 4, + 8
  int32_t lRows;
  int32_t lLineUnit;      // rows per line of the line sweep
  int32_t lLineHeight;
  int32_t lSize;          // stride x rows
  // Orders below this already carry their saved alpha (a reveal skips rows that lie wholly
  // below it); 0 after a capture.
  int32_t lRevealedBelow;
  int32_t bLineOrder;     // the line sweep: orders grow by one per column within each row
};

struct AdvTextIcon {
  AdvImage* lpImage;
  KuvHandle hAnimation;
};

struct AdvTextWindow {
  int32_t bInit;
  int32_t lMode;
  int32_t lIconMode;      // 1: the icons follow the last character
  int32_t lFontSize;
  int32_t lRubySize;
  int32_t lX, lY;
  int32_t lWidth, lHeight;
  int32_t lNameX, lNameY;
  int32_t lButtonGroup;   // low 16 bits: the attached group, 0xFFFF none
  // The visual-novel page.
  int32_t lPageX, lPageY, lPageWidth, lPageHeight;
  int32_t bNameLine;
  int32_t lLastTextX, lLastTextBottom;
  int32_t lPagePenX, lPagePenY;
  char szPageText[ADV_TEXT_WINDOW_TEXT_SIZE];
  int32_t bVisible;
  int32_t bCurrentRead;   // the current message had been read before
  int32_t bAdvance;       // text_advance: one click for the current message
  int32_t lTime;          // the message's time operand
  int32_t bExternal;
  uint32_t dwState;
  uint32_t dwContent;
  uint32_t dwStart;       // reveal start, then click-wait start
  int32_t lRevealTime;    // reveal time, then auto time
  int32_t lRevealOffset;  // ms already spent on the earlier part of an appended message
  uint32_t dwWaitTime, dwWaitStart;
  int32_t lTextLength;
  uint32_t dwVoice, dwName, dwText;  // operands
  uint32_t dwHistoryText;            // text operand of the last set_history
  int32_t lPenX, lPenY;
  KuvHandle hTimedTask;
  AdvImage* lpName;
  AdvImage* lpText;
  AdvImage* lpPage;
  AdvImage* lpFrame;
  AdvTextIcon icons[ADV_TEXT_ICONS];
  AdvGlyphMask mask;
  int32_t lIcon;          // the selected icon
  uint32_t dwColour, dwEdgeColour;          // current colours
  uint32_t dwFontColour, dwFontEdgeColour;  // read from the platform at each message
  char szName[ADV_TEXT_WINDOW_NAME_SIZE];
  char szText[ADV_TEXT_WINDOW_TEXT_SIZE];
  char szVoice[ADV_TEXT_WINDOW_VOICE_SIZE];
};

// Window settings outside the record (process-wide).
struct AdvTextWindowSettings {
  uint32_t dwPaintColour;   // what the text, name and page sprites are cleared to
  int32_t lSpritePriority;  // priority of the text, name and page sprites (4867)
  int32_t bReadColours;     // read text drawn in the read colours
  uint32_t dwReadColour, dwReadEdgeColour;
};
AdvTextWindowSettings& AdvTextWindowSettingsGet();

// Frame part of the main script step: reveal, click wait, auto, skip, end. 1 when it advanced or
// ended the message.
int AdvTextUpdate(AdvContext* context);
// Releases everything of the window (reset and release); the record is zeroed, no button group.
void AdvTextWindowRelease(AdvContext* context);
// The same as text_uninit does it: the icons' sprites go by queued release requests.
void AdvTextWindowUninit(AdvContext* context);
void AdvTextWindowReleaseSprites(AdvContext* context);
// Clears both text_w_reveal_done bytes.
void AdvTextRevealDoneClear();
// Both text_w_reveal_done bytes set: wait_click accepts the click of the same frame.
bool AdvTextRevealDoneIs();

// Shows or hides the window with its sprites, buttons, faces and the selected icon.
void AdvTextWindowShow(AdvContext* context, int show);
// The attached group's special buttons (name, voice, record) after a show.
void AdvTextWindowButtons(AdvContext* context);
// Switches the selected icon (0 click wait, 1 skip, 2 auto).
void AdvTextIconSelect(AdvContext* context, int n);
// Moves the icons behind the last character (icon mode 1).
void AdvTextIconPlace(AdvContext* context);
// Applies the name colour table to the current colours.
void AdvTextColorByName(AdvContext* context, const char* name);
// Adds the current message to the visual-novel page.
void AdvTextVnPageAppend(AdvContext* context);
// The window's visible flag (face requests show faces with it); clears the advance request (runs).
int AdvTextWindowVisible(const AdvContext* context);
void AdvTextWindowAdvanceClear(AdvContext* context);
// Logs "name=%s / voice=%s / %s" with the window's name, voice and text.
void AdvLogNameVoice();
// The window's mask line height after text_set_line_interval.
void AdvTextWindowLineHeightSet(AdvContext* context, int32_t interval);

// The window's block of the snapshot: appended at *position (pieces that do not fit the capacity
// are skipped with "save buffer over"); read back from *position (1, or 0 for a bad block, of
// which nothing is applied).
void AdvTextWindowSave(AdvContext* context, uint8_t* buffer, uint32_t capacity, uint32_t* position);
int AdvTextWindowLoad(AdvContext* context, const uint8_t* buffer, uint32_t size, uint32_t* position);

// The message cycle's operations for other subsystems.
void AdvTextClickWaitStart(AdvContext* context);
void AdvTextEnd(AdvContext* context);
int AdvTextAutoCheck(AdvContext* context, int w);
int AdvVoicePlaysInaudibly(AdvContext* context);
// The reveal of the current message at skip word W: 1 when complete.
int AdvTextRevealUpdate(AdvContext* context, int w);
void AdvTextSetRevealTime(AdvContext* context, int32_t time);
void AdvTextMarkRead(AdvContext* context, uint32_t n);
void AdvTextDrawName(AdvContext* context, uint32_t nameOperand);
void AdvTextDrawNew(AdvContext* context, uint32_t textOperand);

// text_click_through.
int32_t& AdvTextClickThrough();
