// The animation players of ".ani" programs. The players themselves come with the animation
// work; until then loading an animation finds nothing and the node calls do nothing.
#pragma once
#include <cstdint>

struct AdvContext;
struct AdvImage;

// Animation node states.
enum { ADV_ANIM_RUNNING = 2, ADV_ANIM_LOADED = 4 };

// Frame step 11: every player steps; finished jobs and players are released.
void AdvAnimUpdateAll(AdvContext* context);
void AdvAnimReleaseAll(AdvContext* context);
// Loads the ".ani" program NAME (a 32-byte base name) for IMAGE; sets the image's dwAnimeNo
// (1..128) and returns it, or 0.
uint32_t AdvAnimLoad(const char* name, AdvImage* image);
// Releases animation slot NUMBER (1..128).
void AdvAnimNodeRelease(uint32_t number);
// The node state of slot NUMBER (0 when unused).
int AdvAnimNodeState(uint32_t number);
// Starts slot NUMBER (state 2) when it is loaded and not started (state 4).
void AdvAnimRun(uint32_t number);
// The start of a shown image's animation: above 128 logs "*** ERROR AdvAnimStart %d (1-128)";
// a node in state 4 is started.
void AdvAnimStart(uint32_t number);
