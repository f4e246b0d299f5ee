// Platform functions: debug family.
#pragma once
#include "platform/api.h"

#define KUV_DEBUG_FUNCTIONS(X)

KUV_DECLARE(KUV_DEBUG_FUNCTIONS)
