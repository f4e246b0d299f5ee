// Platform functions: video family (full-screen movies; movie sprites are in sprite.h).
//
// KuvVideoPlay(path, flags): starts a full-screen movie in front of everything (a movie playing
// already ends); nonzero when it started. IsMovie(): nonzero while a full-screen movie plays.
// KuvSetVideoVolumeType(type): the sound type (0..6) whose volume movies and movie sprites follow
// (0 by default); returns the previous one.
#pragma once
#include <cstdint>
#include "platform/api.h"

// KuvVideoPlay flags.
enum { KUV_VIDEO_SKIPPABLE = 0x01 };  // a click, Enter, Space or Escape ends the movie

#define KUV_VIDEO_FUNCTIONS(X)                                                                   \
  X(int32_t, KuvVideoPlay, (const char* path, int32_t flags), (path, flags))                     \
  X(int32_t, IsMovie, (void), ())                                                                \
  X(int32_t, KuvSetVideoVolumeType, (int32_t type), (type))

KUV_DECLARE(KUV_VIDEO_FUNCTIONS)
