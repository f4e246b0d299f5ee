// Shared by the snapshot writer and reader: the fixed sizes of the pieces and the word encoding.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "core/context.h"
#include "sound/sound_state.h"
#include "text/history.h"

// Snapshots are little-endian; arrays of words are copied as they are on this byte order.
static_assert(std::endian::native == std::endian::little, "snapshots assume a little-endian host");

enum : uint32_t {
  ADV_SNAPSHOT_TEXT_OFFSET = 8,
  ADV_SNAPSHOT_POINT_OFFSET = 4108,
  ADV_SNAPSHOT_WIDTH_OFFSET = 4116,
  ADV_SNAPSHOT_BYTES_OFFSET = 4124,
  ADV_BACKLOG_ENTRY_SIZE = 492,
  ADV_BGM_PIECE_SIZE = 184,
  ADV_SE_PIECE_SIZE = 1396,
  ADV_VOICE_PIECE_SIZE = 1376,
  ADV_CHOICE_PIECE_SIZE = 28,
  ADV_THREAD_PIECE_SIZE = 20,
  ADV_PLAYER_NAME_PIECE_SIZE = 40,
  ADV_CALL_LIST_LIMIT = 0x10000,  // call records a snapshot may hold
};
static_assert(sizeof(AdvHistoryEntry) == ADV_BACKLOG_ENTRY_SIZE, "backlog entry layout");

// Records and banks that the snapshot copies whole: their sizes and field offsets are those of
// the file, so a change of a member cannot move a byte of a save.
static_assert(sizeof(AdvContext::userMemory) == 4096);
static_assert(sizeof(AdvMemoryStack::frames) == 32768);
static_assert(sizeof(AdvContext::stringVariables) == 16 * 2047);
static_assert(sizeof(AdvContext::valueStack) == 256);
static_assert(sizeof(AdvContext::localFrame) == 2048);
static_assert(sizeof(AdvPlayerNameState::szName) == 32);
static_assert(offsetof(AdvHistoryEntry, szText) == 64 && offsetof(AdvHistoryEntry, szVoice) == 448 &&
              offsetof(AdvHistoryEntry, lScriptPoint) == 480 && offsetof(AdvHistoryEntry, lHistoryId) == 484 &&
              offsetof(AdvHistoryEntry, bFaceButton) == 488);
static_assert(sizeof(AdvHistory::entries) == 128 * ADV_BACKLOG_ENTRY_SIZE);

static_assert(sizeof(AdvBgmSlot) * ADV_BGM_SLOTS == ADV_BGM_PIECE_SIZE);
static_assert(offsetof(AdvBgmSlot, lFile) == 4 && offsetof(AdvBgmSlot, dwFlags) == 8 &&
              offsetof(AdvBgmSlot, lUserVolume) == 12 && offsetof(AdvBgmSlot, szName) == 32 &&
              offsetof(AdvBgmSlot, params) == 64 && offsetof(AdvBgmSlot, lFadeDelta) == 80 &&
              offsetof(AdvBgmSlot, dwFadeTime) == 84 && offsetof(AdvBgmSlot, dwFadeStart) == 88);
static_assert(offsetof(AdvSeChannel, lFile) == 4 && offsetof(AdvSeChannel, dwFlags) == 8 &&
              offsetof(AdvSeChannel, lGroup) == 12 && offsetof(AdvSeChannel, lPan) == 28 &&
              offsetof(AdvSeChannel, szName) == 32);
static_assert(offsetof(AdvSeInfo, bEnable) == 4 && offsetof(AdvSeInfo, lVolume) == 8 &&
              offsetof(AdvSeInfo, szPrefix) == 12);
static_assert(offsetof(AdvSeChannelParam, lVolume) == 4 && offsetof(AdvSeChannelParam, lFrequency) == 8);
static_assert(sizeof(AdvSoundState::lPendingSePan) + sizeof(AdvSoundState::seInfo) +
                  sizeof(AdvSoundState::seParams) + sizeof(AdvSoundState::se) ==
              ADV_SE_PIECE_SIZE);
static_assert(offsetof(AdvVoiceAutopan, lKind) == 4 && offsetof(AdvVoiceAutopan, szPrefix) == 8);
static_assert(offsetof(AdvBgvSlot, lFile) == 4 && offsetof(AdvBgvSlot, dwFlags) == 8 &&
              offsetof(AdvBgvSlot, bEnable) == 48 && offsetof(AdvBgvSlot, bPaused) == 52 &&
              offsetof(AdvBgvSlot, bKeySet) == 56 && offsetof(AdvBgvSlot, szKey) == 60);
static_assert(sizeof(AdvSoundState::autopan) + sizeof(AdvSoundState::bgv) == ADV_VOICE_PIECE_SIZE);
