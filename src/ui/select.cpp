#include "ui/select.h"

void AdvSelectRelease(AdvContext*) {}
