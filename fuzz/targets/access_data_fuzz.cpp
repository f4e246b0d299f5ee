// access.dat: the parser on any bytes, the list's operations on what it took in, and the
// writer's image read back to the same list.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/access_data.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  AdvEntryFileList list;
  if (!AdvAccessParse(list, data, size)) {
    if (list.size() != 0) std::abort();  // a refused file changes nothing
    return 0;
  }
  for (const AdvAccessEntry& e : list.entries()) {
    char name[kAdvAccessNameSize + 1] = {};
    std::memcpy(name, e.szFileName, kAdvAccessNameSize);
    AdvEntryFileFind(list, name);
  }
  if (!list.entries().empty()) {
    char name[kAdvAccessNameSize + 1] = {};
    std::memcpy(name, list.entries().front().szFileName, kAdvAccessNameSize);
    AdvEntryFileClear(list, name);
    AdvEntryFileAdd(list, name);
  }
  AdvEntryFileAdd(list, "FUZZ_NEW_NAME");
  const std::vector<uint8_t> image = AdvAccessSerialize(list);
  AdvEntryFileList again;
  if (!AdvAccessParse(again, image.data(), image.size()) || again.size() != list.size()) std::abort();
  return 0;
}
