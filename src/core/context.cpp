/*
 * Finds the engine's task data from anywhere: an override wins when set, else the platform is
 * asked, and null passes through.
 */
#include "core/context.h"

#include "core/task_data.h"
#include "platform/task.h"

namespace {
AdvTaskData* g_override = nullptr;
}

AdvTaskData* AdvTaskDataGet() {
  if (g_override) return g_override;
  return static_cast<AdvTaskData*>(KuvTaskGetTaskData(0));
}

void AdvTaskDataOverride(AdvTaskData* data) { g_override = data; }

AdvContext* AdvContextGet() {
  AdvTaskData* data = AdvTaskDataGet();
  return data ? &data->ctx : nullptr;
}
