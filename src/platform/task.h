// Platform functions: task family.
#pragma once
#include "platform/api.h"

#define KUV_TASK_FUNCTIONS(X)

KUV_DECLARE(KUV_TASK_FUNCTIONS)
