// Raster-effect slots.
#pragma once

struct AdvContext;

// Frees every live slot's buffer and clears the slot table and its list head.
void AdvRasterReset(AdvContext* context);
