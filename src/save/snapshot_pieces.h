// Shared by the snapshot writer and reader: the fixed sizes of the pieces and the word encoding.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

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
