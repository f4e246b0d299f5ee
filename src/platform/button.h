// Platform functions: button family. A button group holds sprites that react to the pointer;
// the group owns its hover and click sounds and releases them with itself.
#pragma once
#include <cstdint>

#include "platform/api.h"

#define KUV_BUTTON_FUNCTIONS(X)                                                                \
  /* A group with its hover and click sounds (0: none); RESERVED is 0. */                      \
  X(KuvHandle, KuvButtonCreateEx, (KuvHandle hover_sound, KuvHandle click_sound, int reserved), \
    (hover_sound, click_sound, reserved))                                                      \
  X(int, KuvButtonRelease, (KuvHandle group), (group))                                         \
  /* Adds SPRITE to GROUP as a button. */                                                      \
  X(int, KuvButtonEntry, (KuvHandle group, KuvHandle sprite), (group, sprite))                 \
  X(int, KuvButtonEntryEx, (KuvHandle group, KuvHandle sprite, int param),                     \
    (group, sprite, param))                                                                    \
  /* Removes SPRITE from GROUP (the sprite stays). */                                          \
  X(int, KuvButtonDelete, (KuvHandle group, KuvHandle sprite), (group, sprite))                \
  /* Enables (1) or disables (0) a button. */                                                  \
  X(int, KuvButtonCtrl, (KuvHandle group, KuvHandle sprite, int enable), (group, sprite, enable)) \
  /* Shows image row ROW of the button (rows of 3: normal, hover, pressed). */                 \
  X(int, KuvButtonSetPos, (KuvHandle group, KuvHandle sprite, int row), (group, sprite, row))  \
  /* Back to the normal state. */                                                              \
  X(int, KuvButtonReset, (KuvHandle group, KuvHandle sprite), (group, sprite))                 \
  /* Marks SPRITE as hit, as if clicked. */                                                    \
  X(int, KuvButtonSetReaction, (KuvHandle group, KuvHandle sprite), (group, sprite))           \
  /* This frame's reaction: returns the clicked sprite or 0; fills REACTION (4 words: word 1   \
     the hovered sprite, word 2 a processing flag). */                                         \
  X(KuvHandle, KuvButtonGetReaction, (KuvHandle group, uint32_t * reaction), (group, reaction)) \
  /* Nonzero when a shown button of GROUP lies under (x, y), game coordinates. */              \
  X(int, KuvButtonHitTest, (KuvHandle group, int x, int y), (group, x, y))                     \
  /* The button sprite under (x, y), smallest priority first, or 0. */                         \
  X(KuvHandle, KuvButtonGetHitSprite, (KuvHandle group, int x, int y), (group, x, y))          \
  /* Nonzero while GROUP plays a click reaction. */                                            \
  X(int, KuvButtonIsProcessing, (KuvHandle group), (group))                                    \
  /* 0: buttons react when pressed; 1: when released. */                                       \
  X(void, KuvButtonMode, (int mode), (mode))

KUV_DECLARE(KUV_BUTTON_FUNCTIONS)
