// The animation players of ".ani" programs.
#pragma once

struct AdvContext;

// Frame step 11: every player steps; finished jobs and players are released.
void AdvAnimUpdateAll(AdvContext* context);
void AdvAnimReleaseAll(AdvContext* context);
