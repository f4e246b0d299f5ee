// The version block of an executable: the PE walk and the block reader on any bytes.
#include "core/version_block.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  AdvVersionStrings strings;
  AdvVersionReadPe(data, size, &strings);
  for (const char* name : {"CompanyName", "ProductName", "OriginalFilename", "FileVersion"})
    (void)strings.get(name);
  AdvVersionStrings block;
  AdvVersionReadBlock(data, size, &block);
  return 0;
}
