// The engine task StartFunc: its creation, first step, per-frame step and end callback.
#pragma once
#include "platform/api.h"

struct AdvContext;

void AdvMainTaskFirstFrame(void* task_data);
void AdvMainTaskFrame(void* task_data);
void AdvMainTaskEnd(void* task_data);

// The start function handed to KuvInit: 1 when the task was created.
int AdvMainTaskCreate();
// Creates the engine task with END as its end callback (harnesses observe the engine before it
// ends) and makes it the task data's owner; 0 when it could not be created.
KuvHandle AdvMainTaskStart(void (*end)(void*) = AdvMainTaskEnd);
// One frame of the engine.
void AdvFrameUpdate(AdvContext* context);
// Releases everything the script load and the running script took.
void AdvScriptRelease(AdvContext* context);

// The start-up word copied into AdvStartWord at the first step (it holds 1).
extern int AdvStartupWord;
