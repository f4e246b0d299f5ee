// Lists of caller-owned entries with tags. The lists are shared by the frame thread and the
// work thread, so one mutex guards them all. Each list keeps the number of its entries per tag,
// so that a count costs nothing however long the list grows.
#include <algorithm>
#include <list>
#include <map>
#include <mutex>

#include "kuv/core/handles.h"
#include "kuv/core/lists_internal.h"
#include "platform/list.h"

namespace {

// Keeps ordered lists of pointer-and-tag pairs behind 32-bit handles. The extern calls take the
// mutex before they touch the table, and a handle that names no live list gives 0, null or no
// effect. Entries come and go only through List's own methods, which change the sequence and the
// per-tag counts together. The data pointers are stored and handed back, but not dereferenced or
// freed.
struct Entry {
  void* data;
  int tag;
};
struct List {
  std::list<Entry> entries;
  std::map<int, int> counts;  // entries per tag

  void push_front(const Entry& e) {
    entries.push_front(e);
    ++counts[e.tag];
  }
  void push_back(const Entry& e) {
    entries.push_back(e);
    ++counts[e.tag];
  }
  // The tag is read through the iterator, so the count must drop before the entry goes. A count
  // that reaches 0 leaves the map, which then holds only tags in use.
  void erase(std::list<Entry>::iterator it) {
    auto count = counts.find(it->tag);
    if (--count->second == 0) counts.erase(count);
    entries.erase(it);
  }
  int count(int tag) const {
    auto it = counts.find(tag);
    return it == counts.end() ? 0 : it->second;
  }
};

std::mutex& lists_mutex() {
  static std::mutex mutex;
  return mutex;
}

kuv::HandleTable<List>& lists() {
  static kuv::HandleTable<List> table;
  return table;
}

// The caller must hold lists_mutex and use the pointer only while it does, since a release on
// another thread destroys the list.
List* find(KuvHandle handle) { return lists().get(handle); }

}  // namespace

namespace kuv {
// Handles start over too: the next list created gets 0x00010001 again, so no handle may be kept
// across a reset.
void lists_reset() {
  std::lock_guard<std::mutex> lock(lists_mutex());
  lists().clear();
}
}  // namespace kuv

extern "C" KuvHandle KuvListCreate(void) {
  std::lock_guard<std::mutex> lock(lists_mutex());
  return lists().add(std::make_unique<List>());
}

// Newest first: pushing A, then B, then C with KuvListPushLast gives the order B, A, C.
extern "C" int KuvListPush(KuvHandle handle, void* data, int tag) {
  std::lock_guard<std::mutex> lock(lists_mutex());
  List* list = find(handle);
  if (!list) return 0;
  list->push_front(Entry{data, tag});
  return 1;
}

extern "C" int KuvListPushLast(KuvHandle handle, void* data, int tag) {
  std::lock_guard<std::mutex> lock(lists_mutex());
  List* list = find(handle);
  if (!list) return 0;
  list->push_back(Entry{data, tag});
  return 1;
}

extern "C" void* KuvListPop(KuvHandle handle, int tag) {
  std::lock_guard<std::mutex> lock(lists_mutex());
  List* list = find(handle);
  if (!list) return nullptr;
  auto it = std::find_if(list->entries.begin(), list->entries.end(),
                         [tag](const Entry& e) { return e.tag == tag; });
  if (it == list->entries.end()) return nullptr;
  void* data = it->data;
  list->erase(it);
  return data;
}

extern "C" void* KuvListPopFirst(KuvHandle handle) {
  std::lock_guard<std::mutex> lock(lists_mutex());
  List* list = find(handle);
  if (!list || list->entries.empty()) return nullptr;
  void* data = list->entries.front().data;
  list->erase(list->entries.begin());
  return data;
}

// Takes out the first entry with this pointer, whatever its tag; further duplicates stay.
extern "C" int KuvListRemove(KuvHandle handle, void* data) {
  std::lock_guard<std::mutex> lock(lists_mutex());
  List* list = find(handle);
  if (!list) return 0;
  auto it = std::find_if(list->entries.begin(), list->entries.end(),
                         [data](const Entry& e) { return e.data == data; });
  if (it == list->entries.end()) return 0;
  list->erase(it);
  return 1;
}

extern "C" int KuvListGetDataCount(KuvHandle handle, int tag) {
  std::lock_guard<std::mutex> lock(lists_mutex());
  List* list = find(handle);
  return list ? list->count(tag) : 0;
}

extern "C" void* KuvListGetData(KuvHandle handle, int tag, int index) {
  std::lock_guard<std::mutex> lock(lists_mutex());
  List* list = find(handle);
  if (!list || index < 0) return nullptr;
  for (const Entry& e : list->entries) {
    if (e.tag != tag) continue;
    // The index counts matching entries only: with tags 1, 2, 1, asking for tag 1 at index 1 gives
    // the third entry.
    if (index-- == 0) return e.data;
  }
  return nullptr;
}

extern "C" void KuvListRelease(KuvHandle handle) {
  std::lock_guard<std::mutex> lock(lists_mutex());
  // The returned owner is dropped at once, which destroys the list while the lock is still held.
  lists().remove(handle);
}
