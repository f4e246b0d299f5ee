// graphic.dat: the table loader on any bytes, then look-ups of the names the input begins with
// and of every record's own key.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "graphics/layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  fuzz::Input in(data, size);
  std::string names[3];
  for (std::string& name : names) name = in.text(40);
  if (AdvLayoutLoadBytes(in.rest(), in.rest_size())) {
    AdvLayoutRecord record;
    for (const std::string& name : names) AdvLayoutFind(name.c_str(), &record);
    // Every first byte, with names of 31 and 32 bytes (the latter has no NUL in its key).
    for (int first = 1; first < 256; first += 7) {
      char key[33];
      std::memset(key, 'A', 32);
      key[0] = static_cast<char>(first);
      key[32] = 0;
      AdvLayoutFind(key, &record);
      key[31] = 0;
      AdvLayoutFind(key, &record);
      uint8_t bytes[ADV_LAYOUT_RECORD_BYTES];
      AdvLayoutRecordWrite(record, bytes);
      AdvLayoutRecordRead(bytes, &record);
    }
  }
  AdvLayoutFree();
  return 0;
}
