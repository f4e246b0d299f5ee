#include "ui/player_name.h"

void AdvPlayerNameWindowDestroy(AdvContext*) {}
void AdvPlayerNameClear(AdvContext*) {}
