// Platform functions: button family.
#pragma once
#include "platform/api.h"

#define KUV_BUTTON_FUNCTIONS(X)

KUV_DECLARE(KUV_BUTTON_FUNCTIONS)
