// Raster-effect slots.
#pragma once

struct AdvContext;
struct AdvFxSlot;

// Frees every live slot's buffer and clears the slot table and its list head.
void AdvRasterReset(AdvContext* context);
// Releases one layer's slot (the platform effect and the slot) and empties the pointer.
void AdvFxRelease(AdvFxSlot** slot);
