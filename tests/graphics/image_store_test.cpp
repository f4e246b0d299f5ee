// The image store: image numbers, allocation and release, composition, commit and follow.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/display_request.h"
#include "graphics_fixture.h"
#include "platform/list.h"
#include "script/call_records.h"

namespace graphics_test {
namespace {

// Drives the image store directly, on an engine whose program holds nothing but its end, and
// checks the records, the log and the sprites afterwards. Image numbers resolve to indices into
// one pool; allocating links a record into the live list and releasing takes it out. AdvImageApply
// sums a record's base values, offsets and deltas into its sprite, whose state the fixture reads
// back as info words.
class ImageStore : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    advasm::Program p;
    p.end();
    Start(p);
  }
  // Sprite releases wait as tagged entries on the context's retStack, so counting the tag shows
  // how many are pending.
  int QueuedRequests() { return KuvListGetDataCount(ctx()->retStack, ADV_TAG_DISPLAY_REQUEST); }
  uint32_t Info(uint32_t sprite, int word) {
    uint32_t info[KUV_INFO_WORDS] = {};
    KuvSpriteGetInfo(sprite, info);
    return info[word];
  }
  float InfoF(uint32_t sprite, int word) {
    // An info word holds a float as raw bits, so the bits are copied rather than the number
    // converted.
    uint32_t bits = Info(sprite, word);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
};

TEST_F(ImageStore, ImageNumbersResolveInsideTheirClassOnly) {
  // The pool holds system images from 0, layers from 16 and banks of 128 from 144. Bits 24 to 27
  // pick the class and bits 20 to 23 the bank: 0x02F00076 is bank 15, number 118, so 144 + 15 x
  // 128 + 118 = 2182.
  struct Case {
    uint32_t number;
    int32_t index;
  } cases[] = {
      {0x00000000, 16},   {0x0000007F, 143},        {0x00000080, -1},  // layers 0..127
      {0x01000000, 0},    {0x0100000F, 15},         {0x01000010, -1},  // system 0..15
      {0x02000000, 144},  {0x0230007F, 144 + 3 * 128 + 127},           // bank 3, number 127
      {0x02000080, -1},   {0x02F00076, 2182},       {0x02F00077, -1},  // bank 15 ends at 118
      {0x30000005, 21},   // bits outside the class and number are ignored
      {0x03000000, -1},   {0x0F000001, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(AdvImageIndex(c.number), c.index) << std::hex << c.number;
  EXPECT_TRUE(machine().log().has("fail original image no : 0x03000000"));
  EXPECT_TRUE(machine().log().has("fail original image no : 0x0F000001"));
  // Only an unknown class is logged; a number out of range in a known class gives -1 silently.
  EXPECT_EQ(machine().log().count("fail original image no"), 2);
}

TEST_F(ImageStore, BankNumbersAreMadeOnlyInRange) {
  // Class 2, bank 3 and number 5 start at bits 24, 20 and 0. Bank 16 would carry into the class
  // bits.
  EXPECT_EQ(AdvImageNoMake(3, 5), 0x02300005);
  EXPECT_EQ(AdvImageNoMake(16, 0), -1);
  EXPECT_EQ(AdvImageNoMake(0, 128), -1);
}

TEST_F(ImageStore, ReleasingTwiceOrAFreeRecordDoesNothing) {
  EXPECT_EQ(AdvImageRelease(nullptr), 0);
  EXPECT_EQ(QueuedRequests(), 0);
  AdvImage* a = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, 4);
  AdvImage* b = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, 5);
  a->hSprite = KuvSpriteCreate(KuvRenderGetActive(), 4, 4, 0);
  EXPECT_EQ(AdvImageRelease(a), 1);
  EXPECT_EQ(QueuedRequests(), 1);  // the sprite release waits for the next run
  // A second release still returns 1 but queues nothing more, so the sprite does not get two
  // release requests.
  EXPECT_EQ(AdvImageRelease(a), 1);
  EXPECT_EQ(QueuedRequests(), 1);
  EXPECT_EQ(AdvImageReleaseNow(AdvImagePoolAt(30)), 1);  // never allocated
  EXPECT_EQ(AdvImageLiveHead(), b);
  EXPECT_EQ(b->next, nullptr);
  AdvImageReleaseNow(b);
  EXPECT_EQ(AdvImageLiveHead(), nullptr);
}

TEST_F(ImageStore, AllocatingALiveRecordAgainLinksItOnce) {
  AdvImage* a = AdvImageAlloc(ADV_IMAGE_KIND_SYSTEM, 2);
  AdvImage* again = AdvImageAlloc(ADV_IMAGE_KIND_SYSTEM, 2);
  EXPECT_EQ(a, again);
  int live = 0;
  // The cap of 10 ends the walk if a double link has made the list circular.
  for (AdvImage* i = AdvImageLiveHead(); i && live < 10; i = i->next) ++live;
  EXPECT_EQ(live, 1);
  EXPECT_EQ(a->lIndex, 2);
  EXPECT_EQ(a->t.scale[0], 1.0f);
  EXPECT_EQ(a->t.dwColour, 0xFFFFFFFFu);
  // Number 119 of bank 15 would be pool index 2183, one past the last that resolves.
  EXPECT_EQ(AdvImageAlloc(ADV_IMAGE_KIND_BANK, 15 * 128 + 119), nullptr);  // past the pool
  AdvImageReleaseNow(a);
}

TEST_F(ImageStore, ColourChannelsAreClampedWhenPushed) {
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, 1);
  image->hSprite = KuvSpriteCreate(KuvRenderGetActive(), 4, 4, 0);
  image->t.dwColour = 0xFAFAFAFA;
  image->t.colourOffset[1] = 4;  // R: 250 + 10 -> 255
  image->frame.colourA[1] = 6;
  image->t.colourOffset[2] = -200;  // G: 250 - 300 -> 0
  image->action.colour[2] = -100;
  AdvImageApply(image);
  // Channels are indexed A, R, G, B. Alpha and blue have no deltas here and keep 0xFA.
  EXPECT_EQ(Info(image->hSprite, KUV_INFO_COLOR), 0xFAFF00FAu);
  AdvImageReleaseNow(image);
}

TEST_F(ImageStore, PositionSumsDeltasAndShakeAndTheRectNeedsItsSwitch) {
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, 1);
  image->hSprite = KuvSpriteCreate(KuvRenderGetActive(), 8, 8, 0);
  image->t.pos[0] = 10;
  image->t.posOffset[0] = 1;
  image->frame.posA[0] = 2;
  image->frame.posB[0] = 3;
  image->action.x = 4;
  image->anime.x = 5;
  image->frame.shakeX = 100;
  image->frame.shakeY = 7;
  image->frame.rect[2] = 4;
  image->t.rect[2] = 2;
  AdvImageApply(image);
  // The position parts 10 + 1 + 2 + 3 + 4 + 5 make 25, and the shake adds 100.
  EXPECT_EQ(InfoF(image->hSprite, KUV_INFO_X), 125.0f);
  EXPECT_EQ(InfoF(image->hSprite, KUV_INFO_Y), 7.0f);
  EXPECT_EQ(Info(image->hSprite, KUV_INFO_RECT_RIGHT), 8u);  // the whole sprite: never set
  image->t.bRect = 1;
  AdvImageApply(image);
  // With the switch on, the base edge 2 and the frame delta 4 add up to 6.
  EXPECT_EQ(Info(image->hSprite, KUV_INFO_RECT_RIGHT), 6u);
  AdvImageClearDeltas(ctx());
  EXPECT_EQ(image->frame.shakeX, 0);
  EXPECT_EQ(image->action.x, 4);  // only the per-frame block is cleared
  AdvImageReleaseNow(image);
}

TEST_F(ImageStore, CommitFoldsActionsButNotDepth) {
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, 2);
  image->t.pos[0] = 1;
  image->action.x = 10;
  image->action.y = 20;
  image->action.z = 30;
  image->action.scale = 0.5f;
  image->action.colour[0] = -16;
  AdvImageCommit();
  EXPECT_EQ(image->t.pos[0], 11);
  EXPECT_EQ(image->t.pos[1], 20);
  EXPECT_EQ(image->t.pos[2], 0);
  // The action's scale is added, not multiplied: 1 + 0.5. Alpha likewise drops by 16, from 0xFF to
  // 0xEF.
  EXPECT_EQ(image->t.scale[1], 1.5f);
  EXPECT_EQ(image->t.dwColour, 0xEFFFFFFFu);
  EXPECT_EQ(image->action.x, 0);
  AdvImageReleaseNow(image);
}

TEST_F(ImageStore, AChildKeepsItsDistanceToTheParentsCentreScaled) {
  AdvImage* parent = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, 3);
  AdvImage* child = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, 4);
  parent->hSprite = KuvSpriteCreate(KuvRenderGetActive(), 100, 100, 0);
  child->hSprite = KuvSpriteCreate(KuvRenderGetActive(), 20, 20, 0);
  parent->t.pos[0] = 200;
  parent->t.pos[1] = 100;
  child->t.posOffset[0] = 30;  // its own offset, relative to the parent
  AdvImageFollow(child, parent);
  // At scale 1 the child simply takes the parent's position; its offset of 30 stays in posOffset
  // and is not folded in.
  EXPECT_EQ(child->t.pos[0], 200);
  EXPECT_EQ(child->t.pos[1], 100);
  parent->t.scale[0] = parent->t.scale[1] = 0.5f;
  AdvImageFollow(child, parent);
  // Centre distance ex = 50 - 10 - 30 = 10 (and 40 in y): half of it remains.
  EXPECT_EQ(child->t.pos[0], 200 + 10 - 5);
  EXPECT_EQ(child->t.pos[1], 100 + 40 - 20);
  EXPECT_EQ(child->t.scale[0], 0.5f);
  AdvImageReleaseNow(child);
  AdvImageReleaseNow(parent);
}

}  // namespace
}  // namespace graphics_test
