#include "graphics/layer.h"

void AdvLayerUpdate(AdvContext*) {}
void AdvLayerResetAll(AdvContext*) {}
void AdvLayerReleaseAll(AdvContext*) {}
