#include "graphics/display_request.h"

void AdvRunDisplayRequests(AdvContext*) {}
void AdvForceRunNoWait(AdvContext*) {}
