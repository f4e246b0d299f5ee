/*
 * Owns the script's numbered areas in one process-wide map and holds their total size under a
 * shared limit. g_used_bytes must equal the sum of EntryBytes over the map, so creating, deleting,
 * clearing and storing a text adjust it together with the entries. Blocks are freed by hand, since
 * erasing an entry does not release lpBlock.
 */
#include "script/vmem.h"

#include <unordered_map>

#include "platform/memory.h"

namespace {

// Never destroyed: entries live until the end of the process, which reclaims them.
std::unordered_map<int32_t, AdvVmemEntry>& Store() {
  static auto* store = new std::unordered_map<int32_t, AdvVmemEntry>;
  return *store;
}

// Bytes of all blocks and string maps in the store.
uint64_t g_used_bytes = 0;

uint64_t EntryBytes(const AdvVmemEntry& entry) { return (entry.lpBlock ? entry.dwSize : 0) + entry.qwStringBytes; }
uint64_t TextCost(const std::string& text) { return text.size() + ADV_VMEM_TEXT_COST; }

}  // namespace

AdvVmemEntry* AdvVmemFind(int32_t id) {
  auto& store = Store();
  const auto it = store.find(id);
  return it == store.end() ? nullptr : &it->second;
}

int AdvVmemEntryCreate(int32_t type, int32_t id, uint32_t size) {
  AdvVmemEntry entry;
  entry.nType = type;
  entry.dwSize = type == ADV_VMEM_STRINGS ? 0 : size;
  if (type == ADV_VMEM_BLOCK) {
    // The old entry's bytes are credited because it goes away on success: with 200 MiB used, 100
    // of them by this id, a new 150 MiB block gives 250 and fits.
    const AdvVmemEntry* old = AdvVmemFind(id);
    const uint64_t freed = old ? EntryBytes(*old) : 0;
    if (g_used_bytes - freed + size > ADV_VMEM_MAX_BYTES) return 0;
    entry.lpBlock = static_cast<uint8_t*>(KuvMemoryAlloc(size, 1));
    if (!entry.lpBlock) return 0;
  }
  // The old entry is kept until the new block exists, then has to go, because emplace leaves an
  // existing key untouched.
  AdvVmemDelete(id);
  g_used_bytes += EntryBytes(entry);
  Store().emplace(id, std::move(entry));
  return 1;
}

int AdvVmemSetString(AdvVmemEntry* entry, int32_t key, std::string text) {
  const auto it = entry->mapStrings.find(key);
  const uint64_t freed = it != entry->mapStrings.end() ? TextCost(it->second) : 0;
  const uint64_t added = TextCost(text);
  if (g_used_bytes - freed + added > ADV_VMEM_MAX_BYTES) return 0;
  g_used_bytes = g_used_bytes - freed + added;
  entry->qwStringBytes = entry->qwStringBytes - freed + added;
  entry->mapStrings[key] = std::move(text);
  return 1;
}

int AdvVmemDelete(int32_t id) {
  auto& store = Store();
  const auto it = store.find(id);
  if (it == store.end()) return 0;
  g_used_bytes -= EntryBytes(it->second);
  KuvMemoryFree(it->second.lpBlock);
  store.erase(it);
  return 1;
}

void AdvVmemClear() {
  for (auto& [id, entry] : Store()) KuvMemoryFree(entry.lpBlock);
  Store().clear();
  g_used_bytes = 0;
}

// The 64-bit sum cannot wrap for 32-bit script offsets. Width 0 is valid up to and including the
// block's end.
bool AdvVmemValid(const AdvVmemEntry* entry, int64_t offset, int64_t width) {
  return entry && entry->lpBlock && offset >= 0 && width >= 0 && offset + width <= entry->dwSize;
}
