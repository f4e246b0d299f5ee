// The full reset of the engine, in the order every subsystem takes part in it. What it leaves
// alone: TempMemory, SystemMemory, the string variables, the script point (the caller sets it),
// the tables, the sound settings, the system buttons, the tips, the message handler label, the
// snapshot buffers and AdvSystemData.
#include <cstring>

#include "core/context.h"
#include "graphics/anim.h"
#include "graphics/display_request.h"
#include "graphics/raster.h"
#include "platform/task.h"
#include "script/call_records.h"
#include "script/script_load.h"
#include "ui/player_name.h"

namespace {

template <typename T>
void Clear(T& record) {
  std::memset(&record, 0, sizeof record);
}

void ResetEngineWords(AdvContext* c) {
  c->sceneSkip = 0;
  c->historySkip = 0;
  c->autoWord = 0;
  c->skipMode = 0;
  c->priorityBase = 0;
  c->keyCancelMask = 0;
  c->beginSkip = 0;
  c->beginSkipBits = 0;
}

void ResetMachine(AdvContext* c) {
  Clear(c->vm.scriptPointStack);
  c->vm.depth = 0;
  c->stackDepth = 0;
  c->esp = 0;
  c->ebp = 0;
  Clear(c->memoryStack);
  Clear(c->valueStack);
  Clear(c->registers);
  Clear(c->localFrame);
  Clear(c->userMemory);
}

void ResetMessages(AdvContext* c) {
  c->messages.pending = 0;
  Clear(c->messages.slots);
}

}  // namespace

void AdvScriptReset(AdvContext* c) {
  KuvEndUpdate(10);
  ResetEngineWords(c);
  AdvClickLatch = {0, 0, 1};
  AdvTextRevealDoneClear();
  AdvAnimReleaseAll(c);
  AdvRasterReset(c);
  AdvTextWindowReleaseSprites(c);
  AdvButtonReleaseAll(c);
  AdvSaveBufferReset(c);
  AdvSeReleaseAll(c);
  AdvBgmReleaseAll(c);
  AdvVoiceReleaseAll(c);
  AdvLayerResetAll(c);
  AdvSelectRelease(c);
  AdvActionEndAll(c);
  AdvHistoryReset(c);
  Clear(c->thread);
  AdvEffectReleaseAll(c);
  AdvPlayerNameWindowDestroy(c);
  Clear(c->wait);
  Clear(c->movieWait);
  ResetMachine(c);
  ResetMessages(c);
  AdvButtonChildClear();
  AdvPlayerNameClear(c);
  AdvVoiceCallClear(c);
  // Queued sprite releases are carried out, not dropped, so that no old picture stays on screen.
  AdvDisplayRequestsDrop(c);
  AdvRetStackClear(c);
}
