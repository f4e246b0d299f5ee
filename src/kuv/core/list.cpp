// Lists of caller-owned entries with tags. The lists are shared by the frame thread and the
// work thread, so one mutex guards them all.
#include <algorithm>
#include <list>
#include <mutex>

#include "kuv/core/handles.h"
#include "kuv/core/lists_internal.h"
#include "platform/list.h"

namespace {

struct Entry {
  void* data;
  int tag;
};
using List = std::list<Entry>;

std::mutex& lists_mutex() {
  static std::mutex mutex;
  return mutex;
}

kuv::HandleTable<List>& lists() {
  static kuv::HandleTable<List> table;
  return table;
}

List* find(KuvHandle handle) { return lists().get(handle); }

}  // namespace

namespace kuv {
void lists_reset() {
  std::lock_guard<std::mutex> lock(lists_mutex());
  lists().clear();
}
}  // namespace kuv

extern "C" KuvHandle KuvListCreate(void) {
  std::lock_guard<std::mutex> lock(lists_mutex());
  return lists().add(std::make_unique<List>());
}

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
  auto it = std::find_if(list->begin(), list->end(), [tag](const Entry& e) { return e.tag == tag; });
  if (it == list->end()) return nullptr;
  void* data = it->data;
  list->erase(it);
  return data;
}

extern "C" void* KuvListPopFirst(KuvHandle handle) {
  std::lock_guard<std::mutex> lock(lists_mutex());
  List* list = find(handle);
  if (!list || list->empty()) return nullptr;
  void* data = list->front().data;
  list->pop_front();
  return data;
}

extern "C" int KuvListRemove(KuvHandle handle, void* data) {
  std::lock_guard<std::mutex> lock(lists_mutex());
  List* list = find(handle);
  if (!list) return 0;
  auto it = std::find_if(list->begin(), list->end(), [data](const Entry& e) { return e.data == data; });
  if (it == list->end()) return 0;
  list->erase(it);
  return 1;
}

extern "C" int KuvListGetDataCount(KuvHandle handle, int tag) {
  std::lock_guard<std::mutex> lock(lists_mutex());
  List* list = find(handle);
  if (!list) return 0;
  return static_cast<int>(
      std::count_if(list->begin(), list->end(), [tag](const Entry& e) { return e.tag == tag; }));
}

extern "C" void* KuvListGetData(KuvHandle handle, int tag, int index) {
  std::lock_guard<std::mutex> lock(lists_mutex());
  List* list = find(handle);
  if (!list || index < 0) return nullptr;
  for (const Entry& e : *list) {
    if (e.tag != tag) continue;
    if (index-- == 0) return e.data;
  }
  return nullptr;
}

extern "C" void KuvListRelease(KuvHandle handle) {
  std::lock_guard<std::mutex> lock(lists_mutex());
  lists().remove(handle);
}
