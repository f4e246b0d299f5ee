// Platform functions: sound family.
#pragma once
#include "platform/api.h"

#define KUV_SOUND_FUNCTIONS(X)

KUV_DECLARE(KUV_SOUND_FUNCTIONS)
