// Platform functions: video family (full-screen movies; movie sprites are in sprite.h).
//
// KuvVideoPlay(path, flags): starts a full-screen movie; nonzero when it started. IsMovie():
// nonzero while a full-screen movie plays. KuvSetVideoVolumeType(type): the sound type whose
// volume movies follow (0 by default); returns the previous one.
#pragma once
#include <cstdint>
#include "platform/api.h"

#define KUV_VIDEO_FUNCTIONS(X)                                                                   \
  X(int32_t, KuvVideoPlay, (const char* path, int32_t flags), (path, flags))                     \
  X(int32_t, IsMovie, (void), ())                                                                \
  X(int32_t, KuvSetVideoVolumeType, (int32_t type), (type))

KUV_DECLARE(KUV_VIDEO_FUNCTIONS)
