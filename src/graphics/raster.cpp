#include "graphics/raster.h"

void AdvRasterReset(AdvContext*) {}
