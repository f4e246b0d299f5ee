// Group 0x17: script messages. Engine code posts to eight numbered slots; a handler label named
// by the script is called by the frame while any message is pending and takes them one by one.
#include "core/context.h"
#include "platform/log.h"
#include "script/command.h"
#include "script/operands.h"
#include "script/script_thread.h"

namespace {

int CmdCreateMessage(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  c->messages = AdvMessageBlock{};
  // Label 0 and a label outside Point.dat leave no handler.
  c->messages.handlerLabel = AdvPointOffset(&c->tables, static_cast<uint32_t>(n));
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "create_message  %d", n);
  return 1;
}

int CmdGetMessage(AdvContext* c) {
  int32_t found = -1;
  for (int i = 0; i < ADV_MESSAGE_SLOTS; ++i) {
    if (c->messages.slots[i].flag) {
      c->messages.slots[i].flag = 0;
      found = i;
      break;
    }
  }
  AdvSetResult(c, found);
  if (found >= 0) KuvDebugPrintf(KUV_LOG_TRACE, 0, "get_message  0x%04X", static_cast<unsigned>(found));
  return 1;
}

int CmdGetMessageParam(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  // A slot number outside the eight slots reads as 0.
  const int32_t parameter = n >= 0 && n < ADV_MESSAGE_SLOTS ? c->messages.slots[n].parameter : 0;
  AdvSetResult(c, parameter);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "get_message_param  0x%08X", static_cast<unsigned>(parameter));
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x170000, "create_message", CmdCreateMessage},
    {0x170001, "get_message", CmdGetMessage},
    {0x170002, "get_message_param", CmdGetMessageParam},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
