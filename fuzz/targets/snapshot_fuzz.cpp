// The snapshot reader: any bytes as a save file in the save folder, read as `load` reads it (the
// file into the snapshot buffer, then the snapshot into the engine), and a few frames run on what
// it restored. The engine is made once and reset between inputs.
#include <string>

#include "fuzz_support.h"
#include "save/save_files.h"
#include "snapshot_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  // One machine for the process, reset before each input as a load resets the engine. It is never
  // destroyed: at the exit the platform's tables it would release into are gone already.
  static fuzz::SnapshotMachine& machine = *new fuzz::SnapshotMachine;
  if (!machine.ok()) return 0;
  machine.Reset();
  const std::string slot = AdvSlotPath(1);
  if (!fuzz::WriteFile(slot, data, size)) return 0;
  if (AdvSaveFileRead(machine.ctx(), slot.c_str()) == 1 && AdvSnapshotRead(machine.ctx()) == 1)
    machine.Frames(8);
  return 0;
}
