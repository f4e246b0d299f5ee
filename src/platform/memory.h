// Platform functions: memory family.
#pragma once
#include "platform/api.h"

#define KUV_MEMORY_FUNCTIONS(X)

KUV_DECLARE(KUV_MEMORY_FUNCTIONS)
