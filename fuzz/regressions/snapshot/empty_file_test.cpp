// Regression of a fuzz finding (fuzz/regressions/snapshot/empty_file.dat): an empty save file was
// taken into the snapshot buffer (memcpy from the null data of an empty vector, undefined
// behaviour) although a file shorter than a header is to be refused. Meant for tests/save.
#include "save/save_fixture.h"

namespace {

class EmptySaveFileTest : public save_test::SaveTest {};

TEST_F(EmptySaveFileTest, AnEmptyOrHeaderlessFileIsRefusedAndTheHeldSnapshotKept) {
  StartIdle();
  const std::vector<uint8_t> held(64, 0x41);
  Hold(held);
  for (size_t size : {size_t{0}, size_t{1}, size_t{ADV_SNAPSHOT_HEADER_SIZE - 1}}) {
    Write("save001.dat", std::vector<uint8_t>(size, 0x20));
    EXPECT_EQ(AdvSaveFileRead(ctx(), AdvSlotPath(1).c_str()), 0) << size;
    EXPECT_EQ(Held(), held) << size;
  }
}

}  // namespace
