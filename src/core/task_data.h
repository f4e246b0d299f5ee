// The data block of the engine task StartFunc, allocated zero-filled by the platform.
#pragma once
#include <cstdint>

#include "core/context.h"
#include "core/system_data.h"

struct AdvTaskData {
  AdvSystemData system;
  int32_t AdvVoiceCheckFlag;
  int32_t AdvStartWord;
  AdvContext ctx;
  AdvSystemTables tables;  // AdvEntryFileList, the access and read flag tables and their sizes
};

// The task data of StartFunc (KuvTaskGetTaskData(0)), or the block a test driver installed.
AdvTaskData* AdvTaskDataGet();
// Tests that drive frames directly install their own block here (nullptr: the platform's).
void AdvTaskDataOverride(AdvTaskData* data);
