// Choices.
#pragma once
#include <cstdint>

struct AdvContext;

enum { ADV_SELECT_ITEMS = 16 };

struct AdvSelectState {
  int32_t bShown;
  int32_t lCount;
  int32_t lResult;
  int32_t lImage;
  uint32_t dwColors[3];
  int32_t lHoverLabel;
  int32_t lLeaveLabel;
  int32_t lClickLabel;
  int32_t lTextOperands[ADV_SELECT_ITEMS];
};

void AdvSelectRelease(AdvContext* context);
