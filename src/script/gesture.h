// Gesture labels and the last gesture record.
#pragma once
#include <cstdint>

struct AdvGestureState {
  uint32_t dwLabels[8];   // handler label per gesture kind (Point.dat offsets; 0 none)
  int32_t lLastKind;
  int32_t lLastX, lLastY;
  int32_t lLastDx, lLastDy;
};
