// Platform functions: file family.
#pragma once
#include "platform/api.h"

#define KUV_FILE_FUNCTIONS(X)

KUV_DECLARE(KUV_FILE_FUNCTIONS)
