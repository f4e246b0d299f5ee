// The button block of the snapshot: a round trip, drawn buttons written as empty slots, labels
// checked on the way in, damaged data refused.
#include "ui_fixture.h"

#include "graphics/sprite_load.h"
#include "util/bytes.h"

namespace ui_test {
namespace {

class ButtonSaveTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    p_.file("aaa");  // record 0: a file number of 0 marks an empty slot
    p_.file("choice");
    Idle(p_);
    click_ = Stamp(p_, 1);
    Start(p_);
    Frame();
    choice_file_ = static_cast<int32_t>(p_.file_number("choice"));
  }
  // Button N of group G from the choice picture, with file number FILE.
  AdvButton* FileButton(int g, int n, int32_t file) {
    if (!ctx()->buttons.groups[g].bInit) AdvButtonGroupInit(ctx(), g, 0, 0, 0, 0);
    const uint32_t sprite = AdvSpriteLoad("CHOICE", 0, 0, AdvButtonPriority(ctx(), n));
    KuvSpriteViewCtrl(sprite, 1);
    AdvImage* image = AdvButtonAdd(ctx(), g, n, sprite);
    EXPECT_NE(image, nullptr);
    image->lFileNo = file;
    AdvButton* b = AdvButtonSlot(ctx(), g, n);
    b->lClickLabel = static_cast<int32_t>(machine_->point(click_));
    return b;
  }
  std::vector<uint8_t> Save() {
    adv::ByteWriter out;
    AdvButtonSave(ctx(), out, 1 << 21);
    return std::vector<uint8_t>(out.data(), out.data() + out.size());
  }

  Program p_;
  Label click_;
  int32_t choice_file_ = 0;
};

TEST_F(ButtonSaveTest, GroupsComeBackWithTheirButtonsAndDrawnButtonsStayAligned) {
  ASSERT_GT(choice_file_, 0);
  FileButton(1, 3, 0);  // a drawn button: no file number
  AdvButton* kept = FileButton(1, 4, choice_file_);
  kept->dwFlags = 1;
  ctx()->buttons.groups[1].lSpecial[2] = 4;
  FileButton(6, 0, choice_file_);  // groups 4..15 are not saved
  const uint32_t priority = static_cast<uint32_t>(AdvButtonPriority(ctx(), 4));
  const std::vector<uint8_t> bytes = Save();
  // Group 0: 4; group 1: 36 + 3 empty + the drawn one + the button + 123 empty; groups 2, 3: 4.
  EXPECT_EQ(bytes.size(), 4u + 36u + 4u * 127u + 552u + 4u + 4u);
  AdvButtonReleaseAll(ctx());
  AdvButtonGuardSet(ctx(), 100);
  adv::ByteReader in(bytes.data(), bytes.size());
  ASSERT_EQ(AdvButtonLoad(ctx(), in), 1);
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_EQ(ctx()->buttons.dwInvalidTime, 0u);
  const AdvButtonGroup& g = ctx()->buttons.groups[1];
  EXPECT_EQ(g.bInit, 1);
  EXPECT_EQ(g.lSpecial[2], 4);
  EXPECT_EQ(g.buttons[3].lpImage, nullptr);
  ASSERT_NE(g.buttons[4].lpImage, nullptr);
  EXPECT_EQ(g.buttons[4].lClickLabel, static_cast<int32_t>(machine_->point(click_)));
  EXPECT_EQ(g.buttons[4].dwFlags, 1u);
  EXPECT_EQ(g.buttons[4].lpImage->lFileNo, choice_file_);
  uint32_t info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(g.buttons[4].lpImage->hSprite, info);
  EXPECT_EQ(info[KUV_INFO_PRIORITY], priority);
  EXPECT_EQ(KuvButtonGetHitSprite(static_cast<KuvHandle>(g.hGroup), 5, 5), g.buttons[4].lpImage->hSprite);
  EXPECT_EQ(ctx()->buttons.groups[6].bInit, 0);
}

TEST_F(ButtonSaveTest, LabelsPastTheCodeAreDroppedAndShortDataIsRefused) {
  FileButton(0, 0, choice_file_);
  std::vector<uint8_t> bytes = Save();
  // Group 0's first entry: 36 bytes of group head, then file number, image word, click label.
  bytes[36 + 8 + 3] = 0x7F;
  adv::ByteReader in(bytes.data(), bytes.size());
  AdvButtonReleaseAll(ctx());
  ASSERT_EQ(AdvButtonLoad(ctx(), in), 1);
  ASSERT_NE(ctx()->buttons.groups[0].buttons[0].lpImage, nullptr);
  EXPECT_EQ(ctx()->buttons.groups[0].buttons[0].lClickLabel, 0);
  AdvButtonReleaseAll(ctx());
  adv::ByteReader cut(bytes.data(), 100);
  EXPECT_EQ(AdvButtonLoad(ctx(), cut), 0);
  EXPECT_TRUE(machine_->log().has("button block: damaged save data"));
}

}  // namespace
}  // namespace ui_test
