// The platform's button groups: hit tests, the frame's reaction, rows, release mode, handles.
#include <gtest/gtest.h>

#include <cstdint>

#include "kuv/core/hooks.h"
#include "kuv/input/button_group.h"
#include "kuv/input/input.h"
#include "platform/button.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/sprite.h"

namespace {

// Works on the platform layer without the engine or a script. Tests post input events, start a
// frame to deliver them, and then ask the group for its reaction.
class ButtonGroupTest : public ::testing::Test {
 protected:
  // Stops and resets first, so that nothing left by an earlier test shows up here. The group is
  // created last because the reset of the groups would drop it.
  void SetUp() override {
    kuv::render_stop();
    kuv::render_start(320, 240);
    kuv::input_reset();
    kuv::button_groups_reset();
    group_ = KuvButtonCreateEx(0, 0, 0);
  }
  void TearDown() override {
    kuv::button_groups_reset();
    kuv::input_reset();
    kuv::render_stop();
  }

  // A shown 40 x 20 sprite at (x, y) whose picture holds 6 rows of 40 x 20 cells.
  KuvHandle Button(int x, int y, int priority) {
    KuvHandle s = KuvSpriteCreate(KuvRenderGetActive(), 40, 120, priority);
    uint32_t info[KUV_INFO_WORDS] = {};
    // The current info is read first, so that writing it back changes only the two cell sizes.
    KuvSpriteGetInfo(s, info);
    info[KUV_INFO_CELL_WIDTH] = 40;
    info[KUV_INFO_CELL_HEIGHT] = 20;
    KuvSpriteSetInfo(s, info);
    KuvSpriteRectSetPos(s, 0, 0);
    KuvSpriteSetPos(s, static_cast<float>(x), static_cast<float>(y), 0);
    // Hidden sprites are skipped by the hit test, so a button has to be shown before it can react.
    KuvSpriteViewCtrl(s, 1);
    KuvButtonEntry(group_, s);
    return s;
  }

  void Post(kuv::InputEvent::Kind kind, uint32_t bits = 0, int x = 0, int y = 0) {
    kuv::InputEvent e;
    e.kind = kind;
    e.bits = bits;
    e.x = x;
    e.y = y;
    kuv::input_post(e);
  }
  // Posted events take effect only when a frame begins.
  void Frame() { kuv::input_begin_frame(now_ += 16); }
  void MoveTo(int x, int y) {
    Post(kuv::InputEvent::Move, 0, x, y);
    Frame();
  }
  // Posts press and release together, but the release is seen one frame after the press. Tests in
  // release mode therefore need one more Frame.
  void ClickAt(int x, int y) {
    Post(kuv::InputEvent::Move, 0, x, y);
    Post(kuv::InputEvent::KeyDown, KUV_KEY_LBUTTON);
    Post(kuv::InputEvent::KeyUp, KUV_KEY_LBUTTON);
    Frame();
  }
  // Returns the clicked button, or 0 for none; the hovered one comes from word 1 of the reply.
  KuvHandle React(uint32_t* hovered = nullptr) {
    uint32_t r[4] = {};
    KuvHandle clicked = KuvButtonGetReaction(group_, r);
    if (hovered) *hovered = r[1];
    EXPECT_EQ(r[2], 0u);  // never processing
    return clicked;
  }
  static int CellRow(KuvHandle s) {
    uint32_t info[KUV_INFO_WORDS] = {};
    KuvSpriteGetInfo(s, info);
    return static_cast<int>(info[KUV_INFO_CELL_Y]);
  }

  KuvHandle group_ = 0;
  // Only grows, by 16 a frame, so the input never sees time go backwards.
  uint32_t now_ = 0;
};

TEST_F(ButtonGroupTest, HitTestSeesShownEnabledButtonsAtTheirVisibleCell) {
  const KuvHandle back = Button(10, 10, 200);
  // Overlaps the first button: back covers x 10 to 49 and front 30 to 69, both y 10 to 29. The
  // point (35, 15) therefore hits both.
  const KuvHandle front = Button(30, 10, 100);
  struct Case {
    int x, y;
    KuvHandle expected;
  } cases[] = {
      {15, 15, back},   // only the back button
      {35, 15, front},  // both: the smaller priority wins
      {60, 15, front},  // only the front one
      {15, 35, 0},      // inside the picture, below the visible cell
      {5, 5, 0},
      {-1, -1, 0},      // pointer outside the screen
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KuvButtonGetHitSprite(group_, c.x, c.y), c.expected) << c.x << "," << c.y;
    EXPECT_EQ(KuvButtonHitTest(group_, c.x, c.y), c.expected ? 1 : 0) << c.x << "," << c.y;
  }
  // With the front button hidden, the same point falls through to the one behind it. Disabling
  // that one as well leaves nothing to hit.
  KuvSpriteViewCtrl(front, 0);
  EXPECT_EQ(KuvButtonGetHitSprite(group_, 35, 15), back);
  KuvButtonCtrl(group_, back, 0);
  EXPECT_EQ(KuvButtonGetHitSprite(group_, 35, 15), 0u);
}

TEST_F(ButtonGroupTest, ReactionReportsHoverAndClickOnceAndTheSameWhenAskedAgain) {
  const KuvHandle b = Button(10, 10, 100);
  MoveTo(15, 15);
  uint32_t hovered = 0;
  EXPECT_EQ(React(&hovered), 0u);
  EXPECT_EQ(hovered, b);
  ClickAt(15, 15);
  EXPECT_EQ(React(&hovered), b);
  EXPECT_EQ(React(&hovered), b);  // same frame, same answer
  // The reaction is worked out at the first question in a frame and then kept, so clearing the
  // input afterwards does not change it.
  KuvInputClear();
  EXPECT_EQ(React(&hovered), b);  // computed once per frame
  // A click lasts one frame, while the hover stays for as long as the pointer does.
  Frame();
  EXPECT_EQ(React(&hovered), 0u);
  EXPECT_EQ(hovered, b);
  MoveTo(100, 100);
  EXPECT_EQ(React(&hovered), 0u);
  EXPECT_EQ(hovered, 0u);
}

TEST_F(ButtonGroupTest, RowsFollowTheStateInStepsOfThree) {
  const KuvHandle b = Button(10, 10, 100);
  // Sets the base row for the idle state. Hover shows base + 1 and pressed base + 2, so base 3
  // uses rows 3 to 5, the last of the six in the picture.
  KuvButtonSetPos(group_, b, 3);
  EXPECT_EQ(CellRow(b), 3);
  MoveTo(15, 15);
  React();
  EXPECT_EQ(CellRow(b), 4);  // hovered
  Post(kuv::InputEvent::KeyDown, KUV_KEY_LBUTTON);
  Frame();
  React();
  EXPECT_EQ(CellRow(b), 5);  // pressed
  Post(kuv::InputEvent::KeyUp, KUV_KEY_LBUTTON);
  Frame();
  React();
  EXPECT_EQ(CellRow(b), 4);
  // Puts the row back to the base at once, although the pointer is still over the button.
  KuvButtonReset(group_, b);
  EXPECT_EQ(CellRow(b), 3);
  MoveTo(100, 100);
  React();
  EXPECT_EQ(CellRow(b), 3);
}

TEST_F(ButtonGroupTest, ReleaseModeClicksWhenTheButtonIsLetGoOverTheSameButton) {
  const KuvHandle a = Button(10, 10, 100);
  const KuvHandle b = Button(60, 10, 100);
  KuvButtonMode(1);
  ClickAt(15, 15);  // down at this frame, up at the next
  EXPECT_EQ(React(), 0u);
  Frame();
  EXPECT_EQ(React(), a);
  // Pressed on a, let go on b: no click.
  Post(kuv::InputEvent::Move, 0, 15, 15);
  Post(kuv::InputEvent::KeyDown, KUV_KEY_LBUTTON);
  Frame();
  EXPECT_EQ(React(), 0u);
  Post(kuv::InputEvent::Move, 0, 65, 15);
  // The release is over the second button but the press was on the first, so neither counts as
  // clicked.
  Post(kuv::InputEvent::KeyUp, KUV_KEY_LBUTTON);
  Frame();
  EXPECT_EQ(React(), 0u);
  (void)b;
}

TEST_F(ButtonGroupTest, SetReactionIsReportedAsAClickAtTheNextComputation) {
  const KuvHandle b = Button(10, 10, 100);
  Frame();
  // Must come before the first React of this frame, because a reaction already worked out would
  // not change until the next one.
  KuvButtonSetReaction(group_, b);
  EXPECT_EQ(React(), b);
  Frame();
  EXPECT_EQ(React(), 0u);
}

TEST_F(ButtonGroupTest, DeletedButtonsAndReleasedGroupsAnswerNothing) {
  const KuvHandle b = Button(10, 10, 100);
  EXPECT_EQ(KuvButtonDelete(group_, b), 1);
  EXPECT_EQ(KuvButtonGetHitSprite(group_, 15, 15), 0u);
  // A second delete or release finds nothing and answers 0.
  EXPECT_EQ(KuvButtonDelete(group_, b), 0);
  EXPECT_EQ(KuvButtonRelease(group_), 1);
  EXPECT_EQ(KuvButtonRelease(group_), 0);
  EXPECT_EQ(KuvButtonEntry(group_, b), 0);
  const KuvHandle next = KuvButtonCreateEx(0, 0, 0);
  EXPECT_NE(next, group_);  // a new generation: the stale handle never reaches it
  EXPECT_EQ(KuvButtonEntry(group_, b), 0);
  // Group 0 is never a real group: it answers 0 and needs no reply buffer.
  EXPECT_EQ(KuvButtonGetReaction(0, nullptr), 0u);
  EXPECT_EQ(KuvButtonIsProcessing(next), 0);
}

}  // namespace
