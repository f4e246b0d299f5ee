// system.dat: the parser on any bytes; a file it takes in must serialise to one it takes in again
// with the same size, and the flag tables must answer for every number.
#include <cstdlib>
#include <vector>

#include "core/system_data.h"
#include "fuzz_support.h"

namespace {

struct Parts {
  AdvSystemData system{};
  AdvSoundConfig sound{};
  int32_t memory[ADV_SYSTEM_MEMORY_WORDS] = {};
  AdvSystemTables tables{};
  AdvSystemFiles files() {
    AdvSystemFiles f;
    f.system = &system;
    f.sound = &sound;
    f.system_memory = memory;
    f.tables = &tables;
    return f;
  }
};

void UseTables(AdvSystemTables& t, uint32_t text_count, uint32_t file_count) {
  for (uint32_t n : {0u, 1u, text_count, text_count + 1, t.dwReadFlagsSize * 8, 0xFFFFFFFFu}) {
    AdvReadFlagSet(t, n);
    (void)AdvReadFlagTest(t, n);
  }
  for (uint32_t n : {0u, 1u, file_count, file_count + 1, t.dwAccessFlagsSize * 4, 0xFFFFFFFFu}) {
    AdvAccessFlagSet(t, n);
    (void)AdvAccessFlagGet(t, n);
    AdvAccessFlagClearNew(t, n);
    AdvAccessFlagClear(t, n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  fuzz::Input in(data, size);
  // The game's counts: small, so that the tables stay small.
  const uint32_t text_count = in.u8() * 61u;
  const uint32_t file_count = in.u8() * 13u;
  Parts parts;
  const AdvSystemDataRead read =
      AdvSystemDataParse(parts.files(), in.rest(), in.rest_size(), text_count, file_count);
  if (read == AdvSystemDataRead::kRead) {
    UseTables(parts.tables, text_count, file_count);
    const std::vector<uint8_t> image = AdvSystemDataSerialize(parts.files());
    Parts again;
    if (AdvSystemDataParse(again.files(), image.data(), image.size(), text_count, file_count) !=
            AdvSystemDataRead::kRead ||
        AdvSystemDataSerialize(again.files()).size() != image.size())
      std::abort();  // a file the writer made must read back whole
    AdvSystemTablesFree(again.tables);
  }
  AdvSystemTablesFree(parts.tables);
  return 0;
}
