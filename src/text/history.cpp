#include "text/history.h"

void AdvHistoryReset(AdvContext*) {}
