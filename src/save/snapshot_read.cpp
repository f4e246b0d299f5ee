// The snapshot reader: a checking pass over everything it can walk, then the pieces applied in
// order by their owners. A snapshot that fails is refused whole: one log line, and the engine is
// reset again so that nothing of it stays.
#include <cstring>
#include <type_traits>

#include "core/context.h"
#include "graphics/action.h"
#include "graphics/effect_state.h"
#include "graphics/layer_save.h"
#include "graphics/raster.h"
#include "platform/log.h"
#include "save/save_buffer.h"
#include "save/save_files.h"
#include "save/snapshot_check.h"
#include "save/snapshot_pieces.h"
#include "script/call_records.h"
#include "script/script_load.h"
#include "script/vm_shared.h"
#include "sound/bgm.h"
#include "sound/se.h"
#include "sound/voice.h"
#include "ui/button.h"
#include "ui/select.h"

int AdvHistoryLoading = 0;

namespace {

template <typename T, size_t N>
void GetWords(adv::ByteReader& in, T (&words)[N]) {
  static_assert(sizeof(T) == 4);
  in.bytes(words, sizeof words);
}

void ReadScriptState(AdvContext* c, adv::ByteReader& in) {
  GetWords(in, c->userMemory);
  c->memoryStack.depth = in.i32();
  in.bytes(c->memoryStack.frames, sizeof c->memoryStack.frames);
  c->stringCounter = in.i32();
  in.bytes(c->stringVariables, sizeof c->stringVariables);
  c->priorityBase = in.i32();
  c->keyCancelMask = in.u32();
  c->savePosition[1] = in.u32();
  c->savePosition[2] = in.u32();
  c->historyIds[0] = in.i32();  // word 509 and 511 wait for the load commands
  c->historyIds[1] = in.i32();
  c->stackDepth = in.i32();
  GetWords(in, c->valueStack);
  c->ebp = in.i32();
  c->esp = in.i32();
  GetWords(in, c->localFrame);
  in.bytes(c->playerName.szName, sizeof c->playerName.szName);
  c->playerName.lNameLength = in.i32();
  c->playerName.bChanged = in.i32();
}

void ReadThread(AdvContext* c, adv::ByteReader& in) {
  AdvScriptThread& t = c->thread;
  t.active = in.i32();
  t.enabled = in.i32();
  t.runningCount = in.i32();
  t.entry = in.u32();
  t.id = in.i32();
}

void ReadBacklog(AdvContext* c, adv::ByteReader& in) {
  c->history.lCount = in.i32();
  for (AdvHistoryEntry& e : c->history.entries) {
    in.bytes(e.szName, sizeof e.szName);
    in.bytes(e.szText, sizeof e.szText);
    in.bytes(e.szVoice, sizeof e.szVoice);
    e.lScriptPoint = in.i32();
    e.lHistoryId = in.i32();
    e.bFaceButton = in.i32();
  }
}

// A fixed-size owner piece must take exactly its size.
template <typename Load>
bool ReadFixed(adv::ByteReader& in, size_t size, Load load) {
  const size_t start = in.position();
  if (!in.has(size)) return false;
  load();
  return in.ok() && in.position() == start + size;
}

template <typename Load>
bool ReadChoices(AdvContext* c, adv::ByteReader& in, const uint8_t* data, Load load) {
  if constexpr (std::is_invocable_v<Load, AdvContext*, adv::ByteReader&>) {
    return load(c, in) != 0;
  } else {
    size_t position = in.position();
    const int ok = load(c, data, in.size(), &position);
    return ok && in.skip(position - in.position());
  }
}

bool ReadTextWindow(AdvContext* c, adv::ByteReader& in, const uint8_t* data) {
  uint32_t position = static_cast<uint32_t>(in.position());
  if (!AdvTextWindowLoad(c, data, static_cast<uint32_t>(in.size()), &position)) return false;
  return position >= in.position() && in.skip(position - in.position());
}

// The call records come back newest first, all of kind 0. Every point is checked first.
bool ReadCallList(AdvContext* c, adv::ByteReader& in) {
  if (!in.has(4)) return false;
  const uint32_t n = in.u32();
  if (n > ADV_CALL_LIST_LIMIT || in.remaining() != size_t(n) * 4) return false;
  adv::ByteReader check = in;
  for (uint32_t i = 0; i < n; ++i)
    if (!AdvCodeHasWordAt(c->vm, check.u32())) return false;
  for (uint32_t i = 0; i < n; ++i) AdvDataEntryPush(c, ADV_TAG_DATA_ENTRY, in.u32(), ADV_RETURN_CONTINUE);
  return true;
}

// The header goes into the save buffer last, when everything else was accepted.
void ApplyHeader(AdvContext* c, const uint8_t* data) {
  AdvSaveBuffer& s = c->saveBuffer;
  adv::ByteReader in(data, ADV_SNAPSHOT_HEADER_SIZE);
  in.skip(4);
  s.lTitle = in.i32();
  in.bytes(s.szSaveText, ADV_SAVE_TEXT_SIZE);
  s.szSaveText[ADV_SAVE_TEXT_SIZE - 1] = 0;
  s.bMosaic = in.i32();
  s.lSnapshotPoint = in.i32();
  s.lLoadAfter = in.i32();
  const int32_t width = in.i32(), height = in.i32(), bytes = in.i32();
  s.bThumbFromScreen = in.i32();
  // The check saw the thumbnail fit its buffer, but a load on the work thread leaves the render
  // lock around its file loads, and the main script may have resized the buffer meanwhile: a
  // thumbnail that no longer fits keeps the buffer's own size and pixels.
  if (bytes > s.lThumbCapacity) return;
  s.lThumbWidth = width;
  s.lThumbHeight = height;
  s.lThumbBytes = bytes;
  if (s.lpThumbPixels && bytes > 0) std::memcpy(s.lpThumbPixels, data + ADV_SNAPSHOT_HEADER_SIZE, size_t(bytes));
}

// What the reset leaves alone but the reader writes: kept aside so that a snapshot refused
// half-way leaves none of it behind.
struct LeftAlone {
  int32_t stringCounter;
  char strings[ADV_STRING_VARIABLE_COUNT][ADV_STRING_VARIABLE_SIZE];
  uint32_t savePosition[3];
  int32_t historyIds[2];
  AdvPlayerNameState playerName;

  void Keep(const AdvContext* c) {
    stringCounter = c->stringCounter;
    std::memcpy(strings, c->stringVariables, sizeof strings);
    std::memcpy(savePosition, c->savePosition, sizeof savePosition);
    std::memcpy(historyIds, c->historyIds, sizeof historyIds);
    playerName = c->playerName;
  }
  void PutBack(AdvContext* c) const {
    c->stringCounter = stringCounter;
    std::memcpy(c->stringVariables, strings, sizeof strings);
    std::memcpy(c->savePosition, savePosition, sizeof savePosition);
    std::memcpy(c->historyIds, historyIds, sizeof historyIds);
    AdvNameWindow* window = c->playerName.lpWindow;  // the reset's, not the old one
    c->playerName = playerName;
    c->playerName.lpWindow = window;
  }
};
thread_local LeftAlone g_leftAlone;

int Refuse(AdvContext* c, size_t at, const char* why, bool applied) {
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "load error : snapshot refused at byte %zu (%s)", at, why);
  if (applied) {
    AdvScriptReset(c);
    g_leftAlone.PutBack(c);
  }
  return 0;
}

}  // namespace

int AdvSnapshotRead(AdvContext* c) {
  AdvSaveBuffer& s = c->saveBuffer;
  if (!s.lpSnapshot || s.bIncomplete) return Refuse(c, 0, "no complete snapshot held", false);
  const size_t size = static_cast<size_t>(s.lSnapshotRead > 0 ? s.lSnapshotRead : 0);
  const uint8_t* data = s.lpSnapshot;
  const AdvSnapshotCheckResult check = AdvSnapshotCheckFront(c, data, size);
  if (!check.ok) return Refuse(c, check.failedAt, check.reason, false);
  const uint32_t point = adv::ByteReader(data + ADV_SNAPSHOT_POINT_OFFSET, 4).u32();
  if (!AdvCodeHasWordAt(c->vm, point)) return Refuse(c, ADV_SNAPSHOT_POINT_OFFSET, "script point", false);
  const int32_t load_after = adv::ByteReader(data + ADV_SNAPSHOT_POINT_OFFSET + 4, 4).i32();
  if (load_after != -1 && (load_after < 0 || !AdvCodeHasWordAt(c->vm, uint64_t(c->vm.labelBase) + load_after)))
    return Refuse(c, ADV_SNAPSHOT_POINT_OFFSET + 4, "load-after offset", false);

  adv::ByteReader in(data, size);
  in.skip(ADV_SNAPSHOT_HEADER_SIZE + size_t(adv::ByteReader(data + ADV_SNAPSHOT_BYTES_OFFSET, 4).u32()));
  g_leftAlone.Keep(c);
  ReadScriptState(c, in);
  if (!AdvButtonLoad(c, in)) return Refuse(c, in.position(), "button block", true);
  if (!ReadChoices(c, in, data, AdvSelectLoad)) return Refuse(c, in.position(), "choice block", true);
  ReadThread(c, in);
  if (!AdvGraphicLoad(c, in)) return Refuse(c, in.position(), "layer block", true);
  if (!AdvEffectRestore(c, in, point)) return Refuse(c, in.position(), "screen-effect block", true);
  if (!AdvFxRestore(c, in)) return Refuse(c, in.position(), "raster-effect block", true);
  if (!ReadFixed(in, ADV_BGM_PIECE_SIZE, [&] { AdvBgmStateLoad(c, in, AdvHistoryLoading != 0); }) ||
      !ReadFixed(in, ADV_SE_PIECE_SIZE, [&] { AdvSeStateLoad(c, in); }) ||
      !ReadFixed(in, ADV_VOICE_PIECE_SIZE, [&] { AdvVoiceStateLoad(c, in); }))
    return Refuse(c, in.position(), "sound pieces", true);
  if (in.position() + 4 + size_t(ADV_HISTORY_ENTRIES) * ADV_BACKLOG_ENTRY_SIZE != check.windowOffset)
    return Refuse(c, in.position(), "owner block size", true);
  ReadBacklog(c, in);
  if (!ReadTextWindow(c, in, data)) return Refuse(c, in.position(), "message-window block", true);
  if (!AdvActionLoad(c, in)) return Refuse(c, in.position(), "action block", true);
  if (!ReadCallList(c, in)) return Refuse(c, in.position(), "call list", true);
  ApplyHeader(c, data);
  c->vm.scriptPoint = point;
  return 1;
}

// The load-after label runs as a subroutine from the restored point; without one the run yields.
void AdvLoadAfterStart(AdvContext* c) {
  AdvVmState& vm = c->vm;
  if (c->saveBuffer.lLoadAfter == -1) {
    vm.yield = 1;
    return;
  }
  AdvDataEntryPush(c, ADV_TAG_DATA_ENTRY, vm.scriptPoint, ADV_RETURN_CONTINUE);
  vm.scriptPoint = vm.labelBase + static_cast<uint32_t>(c->saveBuffer.lLoadAfter);
}

int AdvSnapshotResume(AdvContext* c) {
  AdvSaveBuffer& s = c->saveBuffer;
  // A locked save point took no snapshot: the buffer holds an older one, not this point.
  if (s.bLock || !s.bValid || s.bIncomplete) return 0;
  AdvScriptReset(c);
  s.lSnapshotPosition = 0;
  if (!AdvSnapshotRead(c)) return 0;
  s.bValid = 1;
  AdvButtonGuardSet(c, 100);
  AdvLoadAfterStart(c);
  return 1;
}
