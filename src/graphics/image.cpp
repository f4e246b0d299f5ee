#include "graphics/image.h"

void AdvImageClearDeltas(AdvContext*) {}
void AdvImageApplyAll(AdvContext*) {}
