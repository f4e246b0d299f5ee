// Group 0x13: raster effects of layer pictures.
#include "core/context.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/raster.h"
#include "platform/effect.h"
#include "platform/log.h"
#include "script/command.h"
#include "script/interpreter.h"

namespace {

// The layer's image when N names a layer that has one.
AdvImage* LayerImage(AdvContext* c, int32_t n) {
  AdvLayer* layer = AdvLayerGet(c, n);
  return layer ? layer->lpImage : nullptr;
}

int CmdFxEffectCls(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  // AdvFxRelease accepts a null slot and sets lpFx to null itself, so a layer with no effect, or a
  // number that names no layer, passes through and the command still succeeds.
  if (AdvLayer* layer = AdvLayerGet(c, n)) AdvFxRelease(&layer->lpFx);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "fx_effect_cls %d", n);
  return 1;
}

int CmdFxRasterStop(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), time = args.Int();
  AdvLayer* layer = AdvLayerGet(c, n);
  if (layer && layer->lpFx) {
    // The slot is only marked here. It keeps its parameters and its place in the used list until
    // AdvFxSweep finds the platform effect ended, and a snapshot taken meanwhile writes just the
    // state word, so a load does not start the effect again.
    layer->lpFx->lState = ADV_FX_STOPPING;
    static const uint32_t kNoSprite = 0;
    KuvSetFxEffect(layer->lpImage ? &layer->lpImage->hSprite : &kNoSprite, KUV_FX_SPRITE, KUV_FX_STOP, time, nullptr);
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "fx_raster_stop %d, %d", n, time);
  return 1;
}

// Runs again every frame while the layer's effect runs; the first call takes the layer.
int CmdFxEffectWait(AdvContext* c) {
  AdvFxWait& wait = AdvFxWaitState;
  // Only the first pass takes the argument. Later passes find bWaiting set and read the layer from
  // the global record, which outlives the frame.
  if (!wait.bWaiting) {
    AdvArgs args(c);
    wait.lLayer = args.Int();
    wait.bWaiting = 1;
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "fx_effect_wait %d", wait.lLayer);
  }
  // Looked up on each pass, so a layer that loses its image during the wait ends it.
  AdvImage* image = LayerImage(c, wait.lLayer);
  if (image && isAdvSkipIs() == 0 && KuvGetFxEffectState(&image->hSprite, KUV_FX_ANY_OF_SPRITE) != 0) {
    AdvScriptRetry(c);
    c->vm.yield = 1;
    return 1;
  }
  // Left set, it would make the next fx_effect_wait skip its own argument and wait on the old
  // layer.
  wait.bWaiting = 0;
  return 1;
}

int CmdFxRasterStart(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), speed1 = args.Int(), speed2 = args.Int(), parameter = args.Int();
  return AdvFxStart(c, n, speed1, speed2, parameter);
}

const AdvCommandEntry kCommands[] = {
    {0x130000, "fx_effect_cls", CmdFxEffectCls},
    {0x130001, "fx_raster_stop", CmdFxRasterStop},
    {0x130002, "fx_effect_wait", CmdFxEffectWait},
    {0x130003, "fx_raster_start", CmdFxRasterStart},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
