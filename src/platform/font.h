// Platform functions: font family.
#pragma once
#include "platform/api.h"

#define KUV_FONT_FUNCTIONS(X)

KUV_DECLARE(KUV_FONT_FUNCTIONS)
