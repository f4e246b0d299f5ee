// Platform functions: thread family.
#pragma once
#include "platform/api.h"

#define KUV_THREAD_FUNCTIONS(X)

KUV_DECLARE(KUV_THREAD_FUNCTIONS)
