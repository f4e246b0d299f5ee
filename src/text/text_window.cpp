#include "text/text_window.h"

void AdvTextUpdate(AdvContext*) {}
void AdvTextWindowRelease(AdvContext*) {}
void AdvTextWindowReleaseSprites(AdvContext*) {}
void AdvTextRevealDoneClear() {}
