// Platform functions: log family.
#pragma once
#include <cstdarg>
#include "platform/api.h"

// Levels of KuvDebugPrintf: 0 error, 10 trace, 16 notice.
enum { KUV_LOG_ERROR = 0, KUV_LOG_TRACE = 10, KUV_LOG_NOTICE = 16 };

#define KUV_LOG_FUNCTIONS(X)                                                                 \
  X(void, KuvDebugVPrintf, (int level, int category, const char* format, va_list ap),        \
    (level, category, format, ap))                                                           \
  X(void, KuvErrorLogVPrintf, (const char* format, va_list ap), (format, ap))

KUV_DECLARE(KUV_LOG_FUNCTIONS)

// The variadic forms are not in the list: they forward to the va_list forms above.
extern "C" void KuvDebugPrintf(int level, int category, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
extern "C" void KuvErrorLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
