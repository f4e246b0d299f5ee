// The script's numbered memory areas (vmem): byte blocks and maps from integer keys to texts.
// One process-wide store outside the context: not saved, not restored by a load and not cleared
// by a script reset. Used from the thread that runs the script.
#pragma once
#include <cstdint>
#include <map>
#include <string>

enum {
  ADV_VMEM_BLOCK = 0,
  ADV_VMEM_STRINGS = 1,
};
// The bytes all blocks and string maps together may hold; a block that would go beyond is refused
// as a failed allocation, a text as one that cannot be stored. A stored text counts its bytes and
// ADV_VMEM_TEXT_COST for its key and bookkeeping.
constexpr uint32_t ADV_VMEM_MAX_BYTES = 256u << 20;
constexpr uint32_t ADV_VMEM_TEXT_COST = 64;

struct AdvVmemEntry {
  int32_t nType = 0;       // 0 byte block, 1 string map; others have no contents
  uint32_t dwSize = 0;     // block bytes; 0 for a string map; the given size for other types
  uint8_t* lpBlock = nullptr;  // type 0 only (KuvMemoryAlloc, zero-filled)
  std::map<int32_t, std::string> mapStrings;  // type 1 only
  uint64_t qwStringBytes = 0;  // what the texts count against ADV_VMEM_MAX_BYTES
};

// The entry of ID, or null.
AdvVmemEntry* AdvVmemFind(int32_t id);
// Creates the entry ID (replacing and freeing an old one). 0, with nothing changed, when a
// block cannot be allocated or the blocks would hold more than ADV_VMEM_MAX_BYTES; else 1.
int AdvVmemEntryCreate(int32_t type, int32_t id, uint32_t size);
// Stores TEXT under KEY of a string map, replacing an earlier text of the key; 0, with nothing
// changed, when the store would hold more than ADV_VMEM_MAX_BYTES.
int AdvVmemSetString(AdvVmemEntry* entry, int32_t key, std::string text);
// Frees the entry ID; 1 when it existed.
int AdvVmemDelete(int32_t id);
// Frees every entry.
void AdvVmemClear();
// True when an access of WIDTH bytes at OFFSET lies inside the entry's block.
bool AdvVmemValid(const AdvVmemEntry* entry, int64_t offset, int64_t width);
