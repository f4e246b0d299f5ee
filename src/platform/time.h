// Platform functions: time family.
#pragma once
#include "platform/api.h"

#define KUV_TIME_FUNCTIONS(X)

KUV_DECLARE(KUV_TIME_FUNCTIONS)
