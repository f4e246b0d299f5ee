#include "ui/system_button.h"

#include <cstring>

#include "core/context.h"

int AdvSystemButtonUpdate(AdvContext*) { return 0; }

void AdvSystemButtonClearAll(AdvContext* context) {
  std::memset(context->systemButtons, 0, sizeof context->systemButtons);
}
