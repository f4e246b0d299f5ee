// Platform functions: video family.
#pragma once
#include "platform/api.h"

#define KUV_VIDEO_FUNCTIONS(X)

KUV_DECLARE(KUV_VIDEO_FUNCTIONS)
