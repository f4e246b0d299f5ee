#include "graphics/raster.h"

void AdvRasterReset(AdvContext*) {}
void AdvFxRelease(AdvFxSlot** slot) {
  if (slot) *slot = nullptr;
}
