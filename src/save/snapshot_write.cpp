// The snapshot writer: the header, then the pieces in their fixed order, each written by the
// subsystem that owns it.
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

#include "core/context.h"
#include "graphics/action.h"
#include "graphics/effect_state.h"
#include "graphics/layer_save.h"
#include "graphics/raster.h"
#include "platform/list.h"
#include "save/save_buffer.h"
#include "save/snapshot_pieces.h"
#include "script/call_records.h"
#include "sound/bgm.h"
#include "sound/se.h"
#include "sound/voice.h"
#include "ui/button.h"
#include "ui/select.h"

namespace {

void Put(AdvContext* c, const void* data, size_t size) { AdvSaveBufferAppend(c, data, size); }
void PutWord(AdvContext* c, int32_t v) { Put(c, &v, 4); }
template <typename T, size_t N>
void PutWords(AdvContext* c, const T (&words)[N]) {
  static_assert(sizeof(T) == 4);
  Put(c, words, sizeof words);
}

void WriteHeader(AdvContext* c) {
  AdvSaveBuffer& s = c->saveBuffer;
  PutWord(c, 0);  // lock word
  PutWord(c, s.lTitle);
  Put(c, s.szSaveText, ADV_SAVE_TEXT_SIZE);
  for (int32_t v : {s.bMosaic, s.lSnapshotPoint, s.lLoadAfter, s.lThumbWidth, s.lThumbHeight,
                    s.lThumbBytes, s.bThumbFromScreen})
    PutWord(c, v);
  Put(c, s.lpThumbPixels, s.lpThumbPixels ? size_t(s.lThumbBytes) : 0);
}

// Pieces 1 to 13: the script machine's banks.
void WriteScriptState(AdvContext* c) {
  PutWords(c, c->userMemory);
  PutWord(c, c->memoryStack.depth);
  Put(c, c->memoryStack.frames, sizeof c->memoryStack.frames);
  PutWord(c, c->stringCounter);
  Put(c, c->stringVariables, sizeof c->stringVariables);
  PutWord(c, c->priorityBase);
  PutWord(c, static_cast<int32_t>(c->keyCancelMask));
  PutWord(c, static_cast<int32_t>(c->savePosition[1]));
  PutWord(c, static_cast<int32_t>(c->savePosition[2]));
  PutWord(c, c->systemMemory[509]);
  PutWord(c, c->systemMemory[511]);
  PutWord(c, c->stackDepth);
  PutWords(c, c->valueStack);
  PutWord(c, c->ebp);
  PutWord(c, c->esp);
  PutWords(c, c->localFrame);
  Put(c, c->playerName.szName, sizeof c->playerName.szName);
  PutWord(c, c->playerName.lNameLength);
  PutWord(c, c->playerName.bChanged);
}

void WriteThread(AdvContext* c) {
  const AdvScriptThread& t = c->thread;
  for (int32_t v : {t.active, t.enabled, t.runningCount, static_cast<int32_t>(t.entry), t.id}) PutWord(c, v);
}

// A block its owner builds into a byte writer: built in a reused buffer with no limit of its
// own, then appended whole, so that a block that does not fit stops the writing.
using BlockSave = void (*)(AdvContext*, adv::ByteWriter&, size_t);
void WriteBlock(AdvContext* c, BlockSave save) {
  static thread_local adv::ByteWriter block(64 * 1024);
  block.clear();
  save(c, block, ADV_SNAPSHOT_SIZE);
  Put(c, block.data(), block.size());
}

// A block whose owner writes either through the append rule or into a byte writer.
template <typename Save>
void WriteEither(AdvContext* c, Save save) {
  if constexpr (std::is_invocable_v<Save, AdvContext*, adv::ByteWriter&, size_t>)
    WriteBlock(c, save);
  else
    save(c, AdvSaveBufferAppend);
}

void WriteBacklog(AdvContext* c) {
  PutWord(c, c->history.lCount);
  // The entry's fields lie in the record's order without padding: one copy writes them all.
  static_assert(offsetof(AdvHistoryEntry, szText) == 64 && offsetof(AdvHistoryEntry, szVoice) == 448 &&
                offsetof(AdvHistoryEntry, lScriptPoint) == 480 && offsetof(AdvHistoryEntry, bFaceButton) == 488 &&
                sizeof(AdvHistoryEntry) == 492);
  Put(c, c->history.entries, sizeof c->history.entries);
}

void WriteTextWindow(AdvContext* c) {
  static thread_local std::vector<uint8_t> block(ADV_SNAPSHOT_SIZE);
  uint32_t size = 0;
  AdvTextWindowSave(c, block.data(), static_cast<uint32_t>(block.size()), &size);
  Put(c, block.data(), size);
}

// The call records, oldest first, as return points only.
void WriteCallList(AdvContext* c) {
  const int n = c->retStack ? KuvListGetDataCount(c->retStack, ADV_TAG_DATA_ENTRY) : 0;
  PutWord(c, n);
  for (int i = n - 1; i >= 0; --i) {
    const DataEntry* e = static_cast<const DataEntry*>(KuvListGetData(c->retStack, ADV_TAG_DATA_ENTRY, i));
    PutWord(c, e ? static_cast<int32_t>(e->dwReturnPoint) : 0);
  }
}

}  // namespace

void AdvSnapshotWrite(AdvContext* c) {
  AdvSaveBuffer& s = c->saveBuffer;
  if (s.bThumbFromScreen) AdvThumbnailCapture(c);
  s.lSnapshotPosition = 0;
  s.bIncomplete = 0;
  WriteHeader(c);
  WriteScriptState(c);
  WriteBlock(c, AdvButtonSave);
  WriteEither(c, AdvSelectSave);
  WriteThread(c);
  WriteBlock(c, AdvGraphicSave);
  AdvEffectSave(c);
  AdvFxSave(c);
  AdvBgmStateSave(c, AdvSaveBufferAppend);
  AdvSeStateSave(c, AdvSaveBufferAppend);
  AdvVoiceStateSave(c, AdvSaveBufferAppend);
  WriteBacklog(c);
  WriteTextWindow(c);
  AdvActionSave(c);
  WriteCallList(c);
  s.lSnapshotRead = s.bIncomplete ? 0 : s.lSnapshotPosition;
  s.bValid = s.bIncomplete ? 0 : 1;
}

void AdvSavePointTake(AdvContext* c, uint32_t point) {
  AdvSaveBuffer& s = c->saveBuffer;
  if (s.bLock) return;
  s.lSnapshotPoint = static_cast<int32_t>(point);
  s.lSnapshotPosition = 0;
  AdvSnapshotWrite(c);
}
