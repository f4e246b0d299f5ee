#include "graphics/layout.h"

void AdvLayoutLoad(AdvContext*) {}
void AdvLayoutFree(AdvContext*) {}
