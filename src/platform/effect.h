// Platform functions: effect family.
#pragma once
#include "platform/api.h"

#define KUV_EFFECT_FUNCTIONS(X)

KUV_DECLARE(KUV_EFFECT_FUNCTIONS)
