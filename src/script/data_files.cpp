#include "script/data_files.h"

#include "core/context.h"
#include "platform/list.h"
#include "platform/memory.h"

void AdvDataFilesCloseAll(AdvContext* context) {
  if (!context->dataFiles) return;
  while (auto* file = static_cast<AdvDataFile*>(KuvListPopFirst(context->dataFiles))) {
    if (file->lpBuffer) KuvMemoryFree(file->lpBuffer);
    KuvMemoryFree(file);
  }
  KuvListRelease(context->dataFiles);
  context->dataFiles = 0;
}
