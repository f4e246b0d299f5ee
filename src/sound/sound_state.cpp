#include "sound/sound_state.h"

void AdvSeUpdate(AdvContext*) {}
void AdvBgmUpdate(AdvContext*) {}
int AdvVoiceLoadPending(AdvContext*) { return 0; }
void AdvVoiceUpdate(AdvContext*) {}
void AdvSeReleaseAll(AdvContext*) {}
void AdvBgmReleaseAll(AdvContext*) {}
void AdvVoiceReleaseAll(AdvContext*) {}
void AdvVoiceCallClear(AdvContext*) {}
void AdvOptionalVoiceSetProbe(AdvContext*) {}
void AdvBgvInit(AdvContext*) {}
