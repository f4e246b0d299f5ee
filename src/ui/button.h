// Button groups, the input guard and the button child-link table.
#pragma once
#include <cstddef>
#include <cstdint>

struct AdvContext;
struct AdvImage;
namespace adv {
class ByteReader;
class ByteWriter;
}  // namespace adv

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

// Special-button styles (btn_expansion) and their slots in lSpecial.
enum {
  ADV_BUTTON_STYLE_SKIP = 1,
  ADV_BUTTON_STYLE_VOICE = 2,
  ADV_BUTTON_STYLE_AUTO = 3,
  ADV_BUTTON_STYLE_NAME = 4,
  ADV_BUTTON_STYLE_REC = 8,
  ADV_BUTTON_STYLE_REC2 = 9,
  ADV_BUTTON_STYLE_VOICE2 = 10,
};

// The per-frame dispatch: hover, leave and click handlers become subroutine calls. 1 when a
// click was found or a group reported processing.
int AdvButtonUpdate(AdvContext* context);
// 1 when this frame's left click (press, or release in release mode) lies on a button of an
// initialised group.
int AdvButtonClickHit(AdvContext* context);
void AdvButtonReleaseAll(AdvContext* context);
// Frame step 13: linked images follow their parents.
void AdvButtonChildUpdate(AdvContext* context);
void AdvButtonChildClear();
// Makes the image of button CHILD of GROUP follow image number PARENT (0 ends the link).
// 0 when the numbers are outside the table.
int AdvButtonChildSet(int group, int child, AdvImage* image, uint32_t parent);
// Starts the input guard now for MS milliseconds.
void AdvButtonGuardSet(AdvContext* context, uint32_t ms);

// The button's slot, or null for a group outside 0..15 or a number outside 0..127.
AdvButton* AdvButtonSlot(AdvContext* context, int group, int n);
// The image-pool index of button N of GROUP; -1 when it lies past the pool (group 15's
// buttons 119..127) or the numbers are outside the table.
int32_t AdvButtonImageIndex(int group, int n);
// Sprite priority of button N: AdvPriorityBase - n + 4866.
int32_t AdvButtonPriority(const AdvContext* context, int n);

// btn_init: the group with its two File.dat sound references (their loaded handles, 0 for
// none, go to the platform group, which owns them). 0 for a group outside 0..15.
int AdvButtonGroupInit(AdvContext* context, int group, int32_t sound_id0, int32_t sound_id1,
                       uint32_t hover_sound, uint32_t click_sound);
// Puts SPRITE in button slot N of GROUP as its bank image (a button there is released first).
// The image, or null when the group is not initialised or the slot lies outside the pool.
AdvImage* AdvButtonAdd(AdvContext* context, int group, int n, uint32_t sprite);
// The whole group goes at once (reset, load): buttons, sprites, platform group, every field.
void AdvButtonGroupRelease(AdvContext* context, int group);
// btn_uninit: the buttons' images go (their sprites with the next run), then the platform group;
// locks, last numbers, specials and the toggle value stay.
void AdvButtonGroupUninit(AdvContext* context, int group);

// The hovered button's leave handler as a subroutine call (when it has an off label).
void AdvButtonLeave(AdvContext* context, AdvButton* button);
// last left = the number of the hovered button.
void AdvButtonMarkLeft(AdvButtonGroup& group);
// Platform enable and row of an existing button.
void AdvButtonSetState(AdvContext* context, int group, int button, int enabled, int row);
// Back to the normal state, row 3.
void AdvButtonResetRow(AdvContext* context, int group, int button);
// Shows or hides one button's sprite, or every button's (button -1).
void AdvButtonView(AdvContext* context, int group, int button, int show);
// The button number of a special style, -1 for none.
int AdvButtonSpecialGet(AdvContext* context, int group, int style);
// The image row of an existing button.
void AdvButtonSetRow(AdvContext* context, int group, int n, int row);

// The button block of the snapshot (groups 0..3). Every piece goes in only while OUT stays
// within LIMIT bytes, else "save buffer over" is logged and that piece is left out.
void AdvButtonSave(AdvContext* context, adv::ByteWriter& out, size_t limit);
// Restores the block after a reset (groups 4..15 stay empty; the guard is cleared): 1, or 0 for
// damaged data (what was read up to the damage stays). Labels outside the code become 0;
// buttons whose file number lies outside File.dat are left out.
int AdvButtonLoad(AdvContext* context, adv::ByteReader& in);
