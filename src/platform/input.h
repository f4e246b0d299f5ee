// Platform functions: input family (key words, mouse, wheel, cursor, touch and gestures).
#pragma once
#include <cstdint>

#include "platform/api.h"

// Bits of the key words (Push, Pull, On, OnEx).
enum : uint32_t {
  KUV_KEY_ESCAPE = 0x1,
  KUV_KEY_ENTER = 0x2,
  KUV_KEY_SPACE = 0x4,
  KUV_KEY_CTRL = 0x8,
  KUV_KEY_SHIFT = 0x10,
  KUV_KEY_ALT = 0x20,
  KUV_KEY_TAB = 0x40,
  KUV_KEY_UP = 0x80,
  KUV_KEY_DOWN = 0x100,
  KUV_KEY_LEFT = 0x200,
  KUV_KEY_RIGHT = 0x400,
  KUV_KEY_F1 = 0x800,  // F1..F12 are KUV_KEY_F1 << k, k = 0..11
  KUV_KEY_LBUTTON = 0x800000,
  KUV_KEY_RBUTTON = 0x1000000,
  KUV_KEY_MBUTTON = 0x2000000,
  KUV_KEY_PAGE_UP = 0x4000000,
  KUV_KEY_PAGE_DOWN = 0x8000000,
  KUV_KEY_BACKSPACE = 0x10000000,
  KUV_KEY_DELETE = 0x20000000,
  KUV_KEY_TAP = 0x40000000,
};

// Bits of KuvInputGetKeyEx.
enum : uint32_t { KUV_KEY_EX_WINDOW_MODE = 0x08 };  // Alt+Enter

// The platform calls this with a 48-byte gesture record.
typedef void (*KuvGestureProc)(const void* record);

#define KUV_INPUT_FUNCTIONS(X)                                                                 \
  /* Keys that went down this frame. */                                                        \
  X(uint32_t, KuvInputGetKeyPush, (void), ())                                                  \
  /* Keys that went up this frame. */                                                          \
  X(uint32_t, KuvInputGetKeyPull, (void), ())                                                  \
  /* Keys held at this frame (a key that went down this frame counts). */                      \
  X(uint32_t, KuvInputGetKeyOn, (void), ())                                                    \
  /* Keys held, with key-repeat pulses: set in the frame a key goes down and then in each     \
     frame a repeat falls due. */                                                              \
  X(uint32_t, KuvInputGetKeyOnEx, (void), ())                                                  \
  /* Special keys of this frame (KUV_KEY_EX_*). */                                             \
  X(uint32_t, KuvInputGetKeyEx, (void), ())                                                    \
  /* Low 16 bits: this frame's signed wheel delta, positive toward the player. */              \
  X(uint32_t, KuvInputGetWheel, (void), ())                                                    \
  /* Mouse position in game-screen coordinates; -1 when the pointer is outside. */             \
  X(int, KuvInputGetMouseX, (void), ())                                                        \
  X(int, KuvInputGetMouseY, (void), ())                                                        \
  /* Forgets this frame's key words; held keys count again only after they are released. */    \
  X(void, KuvInputClear, (void), ())                                                           \
  /* Restarts the key-repeat delay of every held key. */                                       \
  X(void, KuvInputKeyRepeatClear, (void), ())                                                  \
  /* Keys of MASK are left out of every key word until a new mask is set; VALUE is kept. */    \
  X(void, KuvInputKeyCancel, (uint32_t mask, int value), (mask, value))                        \
  /* Moves the pointer to a game-screen position. */                                           \
  X(void, KuvCursorSetPos, (int x, int y), (x, y))                                             \
  /* Hides the pointer after MS ms without movement; 0 never hides it. */                      \
  X(void, KuvCursorSetAutoHideTime, (int ms), (ms))                                            \
  /* The pointer's image: KIND 1 a system cursor whose id is passed as NAME (32512 arrow),     \
     KIND 0 an image file with its hot spot. */                                                \
  X(int, KuvSetCursor, (const char* name, int kind, int hot_x, int hot_y),                     \
    (name, kind, hot_x, hot_y))                                                                \
  /* Touch: nonzero when a touch device is present (a window that SDL reports one for). */    \
  X(int, KuvIsTouch, (void), ())                                                               \
  X(void, KuvTouchEnable, (int enable), (enable))                                              \
  X(void, KuvTouchMode, (int mode), (mode))                                                    \
  X(int, KuvIsTouchMode, (void), ())                                                           \
  /* Registers the gesture callback (0 removes it); it is called on the main thread at the    \
     start of a frame, with the render lock held, once for each gesture record. */             \
  X(void, KuvSetGesture, (KuvGestureProc proc), (proc))

KUV_DECLARE(KUV_INPUT_FUNCTIONS)
