// The variadic log functions forward to their va_list forms.
#include "platform/log.h"

extern "C" void KuvDebugPrintf(int level, int category, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  KuvDebugVPrintf(level, category, format, ap);
  va_end(ap);
}

extern "C" void KuvErrorLogPrintf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  KuvErrorLogVPrintf(format, ap);
  va_end(ap);
}
