// Choices.
#pragma once
#include <cstdint>

struct AdvContext;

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

void AdvSelectRelease(AdvContext* context);
