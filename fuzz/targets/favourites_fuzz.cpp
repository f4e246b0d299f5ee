// The favourite-voices file: read from the save folder; a file taken in is written back and read
// again to the same records.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "save/save_folder.h"
#include "sound/favourite_voices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  std::snprintf(AdvSaveFolderPath, sizeof AdvSaveFolderPath, "%s", fuzz::ScratchFolder().c_str());
  AdvFavoriteStore& store = AdvFavoriteStoreGet();
  std::memset(&store, 0, sizeof store);
  store.capacity = ADV_FAVORITE_RECORDS;
  std::strcpy(store.path, "favourites.txt");
  if (!fuzz::WriteFile(fuzz::ScratchFolder() / store.path, data, size)) return 0;
  const int32_t count = AdvFavLoad();
  if (count < 0) {
    if (store.count != 0) std::abort();  // a refused file leaves the list as it was
    return 0;
  }
  static AdvFavoriteStore first;
  first = store;
  if (!AdvFavSave()) return 0;
  if (AdvFavLoad() != count) std::abort();
  for (int i = 0; i < count; ++i) {
    const AdvFavoriteRecord &a = first.records[i], &b = store.records[i];
    if (a.number != b.number || a.flag != b.flag || std::strcmp(a.name, b.name) != 0 ||
        std::strcmp(a.voice, b.voice) != 0 || std::strcmp(a.text, b.text) != 0)
      std::abort();
  }
  return 0;
}
