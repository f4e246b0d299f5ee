// Group 0x10: effects laid over the whole screen.
#include "core/context.h"
#include "graphics/effect_state.h"
#include "platform/log.h"
#include "script/command.h"
#include "script/interpreter.h"

namespace {

// The four integer arguments every command of the group but effect_stop pops.
struct Four {
  int32_t a, b, c, d;
};

Four PopFour(AdvContext* c) {
  AdvArgs args(c);
  Four f{};
  f.a = args.Int();
  f.b = args.Int();
  f.c = args.Int();
  f.d = args.Int();
  return f;
}

int CmdEffectStop(AdvContext* c) {
  AdvArgs args(c);
  const int32_t mask = args.Int();
  int32_t time = args.Int();
  if (isAdvSkipIs() != 0) {
    time = 0;
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "effect_stop skip");
  } else {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "effect_stop %d, %d", mask, time);
  }
  AdvEffectStop(c, static_cast<uint32_t>(mask), time);
  return 1;
}

int CmdShake(AdvContext* c) {
  const Four f = PopFour(c);  // mode, amplitude, time, targets
  AdvEffectShakeStart(c, f.a, f.b, f.c, f.d);
  return 1;
}

int CmdFlush(AdvContext* c) {
  const Four f = PopFour(c);  // red, green, blue, time
  AdvEffectFlushStart(c, f.a, f.b, f.c, f.d);
  return 1;
}

int CmdSnow(AdvContext* c) {
  const Four f = PopFour(c);  // file, mode, wind, count
  return AdvEffectSnowStart(c, f.a, f.b, f.c, f.d);
}

int CmdSakura(AdvContext* c) {
  const Four f = PopFour(c);  // file, mode, wind, count
  return AdvEffectSakuraStart(c, f.a, f.b, f.c, f.d);
}

int CmdRaster(AdvContext* c) {
  const Four f = PopFour(c);  // layer, speed 1, speed 2, parameter
  AdvEffectRasterStart(c, f.a, f.b, f.c, f.d);
  c->vm.yield = 1;
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x100000, "effect_stop", CmdEffectStop},
    {0x100001, "shake", CmdShake},
    {0x100002, "flush", CmdFlush},
    {0x100003, "snow", CmdSnow},
    {0x100004, "sakura", CmdSakura},
    {0x100005, "raster", CmdRaster},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
