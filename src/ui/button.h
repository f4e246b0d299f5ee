// Button groups, the input guard and the button child-link table.
#pragma once
#include <cstdint>

struct AdvContext;
struct AdvImage;

enum { ADV_BUTTON_GROUPS = 16, ADV_BUTTONS_PER_GROUP = 128, ADV_SPRITE_INFO_BYTES = 368 };

struct AdvButton {
  AdvImage* lpImage;   // none: no button in this slot
  int32_t lClickLabel;
  int32_t lOnLabel;
  int32_t lOffLabel;
  int32_t lLink;
  int32_t lTips;
  uint32_t dwFlags;    // bit 0: disabled
};

struct AdvButtonGroup {
  int32_t bInit;
  int32_t lSlideState;
  int32_t bLocked;
  uint32_t dwLockTime;
  uint32_t dwLockStart;
  int32_t lLastClicked;
  int32_t lLastHovered;
  int32_t lLastLeft;
  int32_t hGroup;             // platform button group
  AdvButton* lpHovered;
  int32_t lSoundIds[2];
  AdvButton buttons[ADV_BUTTONS_PER_GROUP];
  AdvImage* lpHoveredImage;
  uint8_t hoveredInfo[ADV_SPRITE_INFO_BYTES];
  int32_t lSpecial[6];        // skip, auto, voice, name, record, voice 2; -1 none
  int32_t lToggle;
};

struct AdvButtonSystem {
  int32_t bReleaseMode;       // clicks count on release
  uint32_t dwGuardStart;
  uint32_t dwInvalidTime;     // input guard in ms; 0 none; 0xFFFFFFFF until cleared
  int32_t bRunSkip;           // btn_run_skip
  AdvButtonGroup groups[ADV_BUTTON_GROUPS];
};

// A button event of this frame: sets up its handler (call record and script point) and
// returns nonzero.
int AdvButtonUpdate(AdvContext* context);
void AdvButtonReleaseAll(AdvContext* context);
// Frame step 13: linked images follow their parents.
void AdvButtonChildUpdate(AdvContext* context);
void AdvButtonChildClear();
// Starts the input guard now for MS milliseconds.
void AdvButtonGuardSet(AdvContext* context, uint32_t ms);
