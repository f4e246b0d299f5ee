#include "graphics/effect_state.h"

int AdvEffectShakeUpdate(AdvContext*) { return 1; }
int AdvEffectSnowUpdate(AdvContext*) { return 1; }
int AdvEffectSakuraUpdate(AdvContext*) { return 1; }
int AdvEffectFlushUpdate(AdvContext*) { return 1; }
int AdvEffectRasterUpdate(AdvContext*) { return 1; }
void AdvEffectReleaseAll(AdvContext*) {}
