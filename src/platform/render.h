// Platform functions: render family.
#pragma once
#include "platform/api.h"

#define KUV_RENDER_FUNCTIONS(X)

KUV_DECLARE(KUV_RENDER_FUNCTIONS)
