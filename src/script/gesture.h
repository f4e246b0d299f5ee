// Gesture labels and the last gesture record.
#pragma once
#include <cstdint>

enum { ADV_GESTURE_LABELS = 8, ADV_GESTURE_RECORD_BYTES = 48 };

// Gesture ids: 3 zoom, 4 pan, 5 rotate, 6 two-finger tap, 7 press and tap.
struct AdvGestureBlock {
  uint32_t dwLabels[ADV_GESTURE_LABELS];            // script offsets by gesture id; 0 none
  uint8_t lastRecord[ADV_GESTURE_RECORD_BYTES];     // the last record as the platform delivered it
};

// Byte offsets of the gesture record's fields (the layout of the system's gesture information).
enum {
  ADV_GESTURE_AT_ID = 8,          // u32 gesture id
  ADV_GESTURE_AT_X = 16,          // i16 location x (desktop pixels), then i16 y
  ADV_GESTURE_AT_Y = 18,
  ADV_GESTURE_AT_INSTANCE = 20,   // u32
  ADV_GESTURE_AT_SEQUENCE = 24,   // u32
  ADV_GESTURE_AT_ARGUMENTS = 32,  // u64; the commands use its low 32 bits
};
enum { ADV_GESTURE_FIRST_ID = 3, ADV_GESTURE_LAST_ID = 7 };

// The platform's gesture callback (KuvSetGesture): keeps the record and, when a label is bound
// to its gesture id, calls that label as a subroutine (call record kind 0) from the next run.
void AdvGestureCallback(const void* record);
