// Platform functions: sprite family.
#pragma once
#include "platform/api.h"

#define KUV_SPRITE_FUNCTIONS(X)

KUV_DECLARE(KUV_SPRITE_FUNCTIONS)
