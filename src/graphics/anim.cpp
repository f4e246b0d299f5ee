#include "graphics/anim.h"

void AdvAnimUpdateAll(AdvContext*) {}
void AdvAnimReleaseAll(AdvContext*) {}
