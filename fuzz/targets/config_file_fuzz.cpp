// config.dat: the reader on any file; what it accepts goes into the window parameters.
#include "core/config_file.h"
#include "fuzz_support.h"
#include "platform/task.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  const std::string path = (fuzz::ScratchFolder() / "config.dat").string();
  if (!fuzz::WriteFile(path, data, size)) return 0;
  AdvConfigRecord record{};
  if (AdvConfigRead(path, &record)) {
    KuvInitParams params{};
    AdvConfigToParams(record, 1280, 720, &params);
    (void)AdvConfigFromParams(params);
  }
  return 0;
}
