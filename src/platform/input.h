// Platform functions: input family.
#pragma once
#include "platform/api.h"

#define KUV_INPUT_FUNCTIONS(X)

KUV_DECLARE(KUV_INPUT_FUNCTIONS)
