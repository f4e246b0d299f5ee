// Releases what the script load and the running script took, owner by owner. Every step is
// safe after a load that failed part-way: what was not made is not released.
#include "core/context.h"
#include "graphics/anim.h"
#include "graphics/layout.h"
#include "platform/list.h"
#include "platform/memory.h"
#include "platform/render.h"
#include "script/call_records.h"
#include "script/data_files.h"
#include "script/decoded_code.h"
#include "script/script_load.h"

namespace {

void FreeBuffer(uint8_t*& buffer, uint32_t& size) {
  if (buffer) KuvMemoryFree(buffer);
  buffer = nullptr;
  size = 0;
}

void ReleaseSound(AdvContext* c) {
  AdvSeReleaseAll(c);
  AdvBgmReleaseAll(c);
  AdvVoiceReleaseAll(c);
}

void ReleaseTables(AdvContext* c) {
  AdvScriptTables& t = c->tables;
  FreeBuffer(t.pointList, t.pointListSize);
  FreeBuffer(t.memTable, t.memTableSize);
  FreeBuffer(t.fileList, t.fileListSize);
  FreeBuffer(t.textList, t.textListSize);
}

}  // namespace

void AdvScriptRelease(AdvContext* c) {
  c->vm.loaded = 0;
  AdvTextWindowRelease(c);
  AdvButtonReleaseAll(c);
  ReleaseSound(c);
  AdvActionEndAll(c);
  AdvLayerReleaseAll(c);
  AdvAnimReleaseAll(c);
  AdvSelectRelease(c);
  AdvRetStackClear(c);
  AdvPlayerNameWindowDestroy(c);
  AdvSaveBufferFree(c);
  AdvDataFilesCloseAll(c);
  AdvLayoutFree(c);
  AdvDecodedCodeFree(c);
  FreeBuffer(c->vm.code, c->vm.codeSize);
  if (c->retStack) KuvListRelease(c->retStack);
  c->retStack = 0;
  if (c->renderer) KuvRenderUninit(c->renderer);
  c->renderer = 0;
  ReleaseTables(c);
}
