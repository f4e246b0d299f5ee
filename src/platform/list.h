// Platform functions: list family.
#pragma once
#include "platform/api.h"

#define KUV_LIST_FUNCTIONS(X)

KUV_DECLARE(KUV_LIST_FUNCTIONS)
