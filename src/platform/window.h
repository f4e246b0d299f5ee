// Platform functions: window family.
#pragma once
#include "platform/api.h"

#define KUV_WINDOW_FUNCTIONS(X)

KUV_DECLARE(KUV_WINDOW_FUNCTIONS)
