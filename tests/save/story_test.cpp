// A story saved at a message, reset, and loaded from its slot: it continues at that message.
#include "save/save_buffer.h"
#include "save/save_files.h"
#include "save/save_folder.h"
#include "script/script_load.h"
#include "text/message_fixture.h"

namespace {

class SavedStoryTest : public message_test::MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    std::strncpy(AdvSaveFolderPath, folder_.path().string().c_str(), sizeof AdvSaveFolderPath - 1);
  }
  void TearDown() override {
    if (machine_) AdvSaveBufferFree(ctx());
    MessageTest::TearDown();
    std::memset(AdvSaveFolderPath, 0, sizeof AdvSaveFolderPath);
  }
  advtest::TempFolder folder_;
};

TEST_F(SavedStoryTest, LoadsTheSlotAndContinuesAtTheMessage) {
  using advasm::none;
  message_test::Program p;
  Init(p);
  p.mov(advasm::user(20), message_test::imm(1));
  p.call("text", 1, {none(), none(), p.text("hello"), message_test::imm(0)});
  advasm::Label after = p.label_here();
  for (int i = 0; i < 16; ++i) p.call("wait_frame", 0);
  Start(p);
  ASSERT_EQ(AdvSaveBufferInit(ctx(), 320, 240), 1);
  ctx()->saveBuffer.lLoadAfter = -1;
  Frame(3);
  ASSERT_EQ(ctx()->saveBuffer.bValid, 1);
  // The message's save point is the start of its call instruction, 12 bytes before the next one.
  const uint32_t call = 12 + machine_->point(after) - 12;
  EXPECT_EQ(ctx()->saveBuffer.lSnapshotPoint, int32_t(call));
  const std::string slot = AdvSlotPath(1);
  ASSERT_EQ(AdvSaveFileWrite(ctx(), slot.c_str()), 1);

  AdvScriptReset(ctx());
  ctx()->userMemory[0] = 0;
  EXPECT_EQ(ctx()->textWindow.bInit, 0);
  ASSERT_EQ(AdvSaveFileRead(ctx(), slot.c_str()), 1);
  ASSERT_EQ(AdvSnapshotRead(ctx()), 1);
  EXPECT_EQ(ctx()->vm.scriptPoint, call);
  EXPECT_EQ(ctx()->userMemory[0], 1);
  EXPECT_EQ(ctx()->textWindow.bInit, 1);
  Frame(3);
  EXPECT_EQ(ctx()->textWindow.szText, message_test::Sjis(u8"hello"));
}

}  // namespace
