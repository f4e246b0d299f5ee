// Choices.
#pragma once
#include <cstddef>
#include <cstdint>

struct AdvContext;
namespace adv {
class ByteReader;
class ByteWriter;
}  // namespace adv

enum { ADV_SELECT_ITEMS = 16, ADV_SELECT_TEXT_SIZE = 260 };

struct AdvSelectState {
  int32_t bShown;            // shown and taking input
  int32_t bLock;             // select_lock: every choice uses image row 0
  int32_t lCount;            // built choices, 0..16
  int32_t lCursor;           // moved by the up and down keys; -1 after select_begin
  int32_t lImage;            // File.dat image reference of select_init
  uint32_t dwNormalColor;    // alpha forced to 0xFF
  uint32_t dwHoverColor;
  uint32_t dwThirdColor;
  uint32_t dwResult;         // bits 0..7 hovered + 1, bit 9 clicked, bits 16..31 previous bits 0..15
  int32_t lClickLabel;       // script offsets, 0 = none
  int32_t lHoverLabel;
  int32_t lLeaveLabel;
  uint32_t hButtonSprites[ADV_SELECT_ITEMS];
  uint32_t hTextSprites[ADV_SELECT_ITEMS];
  int32_t lLabels[ADV_SELECT_ITEMS];
  int32_t lRows[ADV_SELECT_ITEMS];
  uint32_t dwFlags[ADV_SELECT_ITEMS];  // bit 0 shown, bit 1 selectable
  char szTexts[ADV_SELECT_ITEMS][ADV_SELECT_TEXT_SIZE];
};

// Showing the message window shows the choices (colours by selectability); hiding it hides
// them (colours 0) and stops their input.
void AdvSelectShow(AdvContext* context, int show);
// text_page_clear: a waiting block is closed (sprites released, guard, system buttons 3, 17 and
// 18 enabled again, input cleared, message 2 with 1).
void AdvSelectClose(AdvContext* context);
// Releases every choice sprite and zeroes the state; system buttons a waiting choice had taken
// are enabled again.
void AdvSelectRelease(AdvContext* context);

// The choice block of the snapshot (28 bytes), left out with "save buffer over" when OUT would
// pass LIMIT bytes.
void AdvSelectSave(AdvContext* context, adv::ByteWriter& out, size_t limit);
// Reads the block; labels outside the code and image references outside File.dat become 0.
// 0 (nothing applied) when the block is short.
int AdvSelectLoad(AdvContext* context, adv::ByteReader& in);

// Shared by the choice commands: releases the built choice sprites and forgets their handles;
// marks the system buttons 3, 17 and 18 as taken (1) or given back (0).
void AdvSelectReleaseSprites(AdvContext* context);
// Releases the sprites of every slot and forgets them (a refused block, the reset).
void AdvSelectReleaseAllSprites(AdvContext* context);
void AdvSelectTakeKeys(AdvContext* context, int take);
// The colours of a built choice when the block is shown.
void AdvSelectColour(AdvContext* context, int i);
