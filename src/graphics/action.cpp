#include "graphics/action.h"

void AdvActionUpdate(AdvContext*) {}
void AdvActionEndAll(AdvContext*) {}
int AdvActionSyncRunning(AdvContext*) { return 0; }
