// Gesture labels and the last gesture record.
#pragma once
#include <cstdint>

enum { ADV_GESTURE_LABELS = 8, ADV_GESTURE_RECORD_BYTES = 48 };

// Gesture ids: 3 zoom, 4 pan, 5 rotate, 6 two-finger tap, 7 press and tap.
struct AdvGestureBlock {
  uint32_t dwLabels[ADV_GESTURE_LABELS];            // script offsets by gesture id; 0 none
  uint8_t lastRecord[ADV_GESTURE_RECORD_BYTES];     // the last record as the platform delivered it
};
