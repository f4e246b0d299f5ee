#include "script/vmem.h"

#include <unordered_map>

#include "platform/memory.h"

namespace {

// Never destroyed: entries live until the end of the process, which reclaims them.
std::unordered_map<int32_t, AdvVmemEntry>& Store() {
  static auto* store = new std::unordered_map<int32_t, AdvVmemEntry>;
  return *store;
}

// Bytes of all blocks in the store.
uint64_t g_block_bytes = 0;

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
    const AdvVmemEntry* old = AdvVmemFind(id);
    const uint64_t freed = old && old->lpBlock ? old->dwSize : 0;
    if (g_block_bytes - freed + size > ADV_VMEM_MAX_BYTES) return 0;
    entry.lpBlock = static_cast<uint8_t*>(KuvMemoryAlloc(size, 1));
    if (!entry.lpBlock) return 0;
  }
  AdvVmemDelete(id);
  if (entry.lpBlock) g_block_bytes += entry.dwSize;
  Store().emplace(id, std::move(entry));
  return 1;
}

int AdvVmemDelete(int32_t id) {
  auto& store = Store();
  const auto it = store.find(id);
  if (it == store.end()) return 0;
  if (it->second.lpBlock) g_block_bytes -= it->second.dwSize;
  KuvMemoryFree(it->second.lpBlock);
  store.erase(it);
  return 1;
}

void AdvVmemClear() {
  for (auto& [id, entry] : Store()) KuvMemoryFree(entry.lpBlock);
  Store().clear();
  g_block_bytes = 0;
}

bool AdvVmemValid(const AdvVmemEntry* entry, int64_t offset, int64_t width) {
  return entry && entry->lpBlock && offset >= 0 && width >= 0 && offset + width <= entry->dwSize;
}
