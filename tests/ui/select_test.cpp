// Choices: building the block, choosing by mouse and keys, process labels, the system buttons a
// choice takes over, and the faults mended (all-hidden blocks, released sprites, left choices).
#include "ui_fixture.h"

#include <mutex>

#include "kuv/render/store.h"
#include "platform/list.h"
#include "script/call_records.h"
#include "script/script_load.h"
#include "ui/select.h"
#include "ui/system_button.h"
#include "util/bytes.h"

namespace ui_test {
namespace {

// Choice i sits at (10, 10 + 30 i), 100 x 20; its label sets V[1] := i + 1.
struct ChoiceScript {
  // The program opens one block of three choices and then idles. The choice targets are jumped to
  // and idle themselves, while the hover, leave and click labels are called as subroutines and
  // return.
  Program p;
  Label target[3];
  Label hover, leave, click;
  explicit ChoiceScript(const uint32_t (&flags)[3], bool process = false) {
    // Labels are created before the commands that name them and bound to their code further down.
    for (Label& l : target) l = p.label();
    hover = p.label();
    leave = p.label();
    click = p.label();
    p.call("select_init", 0, {p.file("choice"), imm(0x102030), imm(0x00FF00), imm(0x0000FF)});
    if (process) p.call("select_set_process", 0, {hover, leave, click});
    p.call("select_begin", 0, {imm(1)});
    const char* texts[3] = {"一つ目", "二つ目", "三つ目"};
    for (int i = 0; i < 3; ++i)
      p.call("select", 0, {p.text(texts[i]), target[i], imm(10), imm(10 + 30 * i), imm(flags[i]), imm(0)});
    p.call("end_select", 0);
    // Reached only when the block ends without a choice. V[4] at 7 means the script fell through,
    // and 0 means it is waiting or has jumped.
    p.mov(advasm::reg(4), imm(7));  // after the block
    Idle(p);
    for (int i = 0; i < 3; ++i) {
      p.bind(target[i]);
      p.mov(advasm::reg(1), imm(i + 1));
      Idle(p);
    }
    Body(hover, 2);
    Body(leave, 3);
    Body(click, 5);
  }
  void Body(Label l, int slot) {
    p.bind(l);
    // V[9] is a shared counter: each run raises it and copies it into the handler's own register,
    // so the registers show the order of the calls.
    p.add(advasm::reg(9), imm(1));
    p.mov(advasm::reg(slot), advasm::reg(9));
    p.ret();
  }
};

// Flag value 3 is shown and selectable, 1 is shown but not selectable, and 0 is hidden.
constexpr uint32_t kAllSelectable[3] = {3, 3, 3};

class SelectTest : public UiTest {
 protected:
  void Open(const ChoiceScript& s) {
    Start(s.p);
    Frame();
  }
  // With choices 20 high, the centres are at y 20, 50 and 80.
  static int CenterY(int i) { return 10 + 30 * i + kChoiceH / 2; }
  AdvSelectState& sel() { return ctx()->select; }
};

TEST_F(SelectTest, TheBlockShowsItsChoicesAndWaits) {
  ChoiceScript s(kAllSelectable);
  Open(s);
  EXPECT_EQ(sel().lCount, 3);
  EXPECT_EQ(sel().bShown, 1);
  // -1 means that no choice is under the cursor yet.
  EXPECT_EQ(sel().lCursor, -1);
  // The script gives 0x102030; the stored colour has full alpha added.
  EXPECT_EQ(sel().dwNormalColor, 0xFF102030u);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(sel().hButtonSprites[i], 0u) << i;
    ASSERT_NE(sel().hTextSprites[i], 0u) << i;
    EXPECT_EQ(KuvSpriteHit(sel().hButtonSprites[i], 50, CenterY(i), 0), 1) << i;
  }
  // Message slot 2 tracks the block: its parameter is 0 while the choice waits and 1 once it has
  // ended.
  EXPECT_EQ(ctx()->messages.slots[2].flag, 1);
  EXPECT_EQ(ctx()->messages.slots[2].parameter, 0);
  Frame(5);
  EXPECT_EQ(reg(1), 0);
  EXPECT_EQ(reg(4), 0);
  for (int slot : {3, 17, 18}) EXPECT_EQ(ctx()->systemButtons[slot].bEnable, 0) << slot;
}

TEST_F(SelectTest, AClickOnTheSecondChoiceJumpsToItsLabel) {
  ChoiceScript s(kAllSelectable);
  Open(s);
  // Sets slot 3 up again in the middle of the choice. The waiting block has to disable it once
  // more, or the click below would fire it too.
  ctx()->systemButtons[3] = AdvSystemButton{1, 1, 0, 4};
  Frame();  // the waiting block takes slot 3 again
  ClickAt(50, CenterY(1));
  Frame();
  // The low byte is the hovered choice and the next byte the clicked one, both counted from 1:
  // choice 1 gives 0x202. The jump to its label follows a frame later.
  EXPECT_EQ(sel().dwResult & 0xFFFF, 0x202u);
  Frame();
  EXPECT_EQ(reg(1), 2);
  EXPECT_EQ(reg(4), 0);
  // The sprites are released and forgotten; the system buttons are back.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sel().hButtonSprites[i], 0u);
  for (int slot : {3, 17, 18}) EXPECT_EQ(ctx()->systemButtons[slot].bEnable, 1) << slot;
  EXPECT_EQ(ctx()->messages.slots[2].parameter, 1);
  EXPECT_TRUE(machine_->log().has("SELECT["));
  // The click that chose did not also fire system button 3.
  EXPECT_EQ(KuvListGetDataCount(ctx()->retStack, ADV_TAG_DATA_ENTRY), 0);
}

TEST_F(SelectTest, KeysMoveTheCursorAndAnAdvanceKeyChooses) {
  ChoiceScript s(kAllSelectable);
  Open(s);
  ctx()->systemButtons[17] = AdvSystemButton{1, 1, 0, 4};
  ctx()->systemButtons[18] = AdvSystemButton{1, 1, 0, 4};
  Frame();  // the waiting block takes the slots again
  // The cursor starts at -1. Up gives 0, two downs give 1 and 2, a third down stays at 2 because
  // the cursor does not wrap, and up returns to 1.
  struct Step {
    uint32_t key;
    int cursor;
  } steps[] = {{KUV_KEY_UP, 0}, {KUV_KEY_DOWN, 1}, {KUV_KEY_DOWN, 2}, {KUV_KEY_DOWN, 2}, {KUV_KEY_UP, 1}};
  for (const Step& st : steps) {
    Key(st.key);
    Frame();
    EXPECT_EQ(sel().lCursor, st.cursor);
    // A cursor key also moves the mouse pointer to the centre of the choice, which is how that
    // choice becomes hovered and Enter can pick it.
    EXPECT_EQ(KuvInputGetMouseY(), CenterY(st.cursor));
    EXPECT_EQ(KuvListGetDataCount(ctx()->retStack, ADV_TAG_DATA_ENTRY), 0) << "no system button fired";
    Frame();  // the release; the pointer now hovers the cursor's choice
  }
  EXPECT_EQ(sel().dwResult & 0xFF, 2u);
  Key(KUV_KEY_ENTER);
  Frame(2);
  EXPECT_EQ(reg(1), 2);
}

TEST_F(SelectTest, HoverLeaveAndClickLabelsRunInTheirOrder) {
  ChoiceScript s(kAllSelectable, true);
  Open(s);
  MoveTo(50, CenterY(0));
  // The first frame records the hovered choice and the second runs its label, as a change is found
  // by comparing with the frame before.
  Frame(2);
  EXPECT_EQ(reg(2), 1);  // hover of choice 0
  MoveTo(50, CenterY(1));
  Frame();
  EXPECT_EQ(sel().dwResult, (1u << 16) | 2u);  // bits 16..31: the frame before
  Frame();
  EXPECT_EQ(reg(3), 2);  // leave first
  EXPECT_EQ(reg(2), 3);  // then hover of choice 1
  ClickAt(50, CenterY(1));
  // The counter goes on from 3, so the leave is stamped 4 and the click 5. V[1] is no stamp: it
  // holds 2 because choice 1 was taken.
  Frame(2);
  EXPECT_EQ(reg(3), 4);  // leave, then click, then the chosen label
  EXPECT_EQ(reg(5), 5);
  EXPECT_EQ(reg(1), 2);
}

TEST_F(SelectTest, ShownButNotSelectableChoicesNeverReact) {
  const uint32_t flags[3] = {1, 0, 3};
  ChoiceScript s(flags);
  Open(s);
  EXPECT_EQ(sel().lCount, 2);  // flags 0 takes no slot: "三つ目" is choice 1
  EXPECT_EQ(sel().lLabels[1], static_cast<int32_t>(machine_->point(s.target[2])));
  uint32_t info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(sel().hButtonSprites[0], info);
  // Choices that cannot be selected are drawn at about half alpha, 0x7F, both picture and text.
  EXPECT_EQ(info[KUV_INFO_COLOR] >> 24, 0x7Fu);
  KuvSpriteGetInfo(sel().hTextSprites[0], info);
  EXPECT_EQ(info[KUV_INFO_COLOR], 0x7FFFFFFFu);
  ClickAt(50, CenterY(0));
  Frame(3);
  EXPECT_EQ(reg(1), 0);
  // The result stays 0, so the choice was not even counted as hovered.
  EXPECT_EQ(sel().dwResult, 0u);
}

TEST_F(SelectTest, ABlockWithEveryChoiceHiddenEndsInsteadOfWaiting) {
  const uint32_t flags[3] = {0, 0, 0};
  ChoiceScript s(flags);
  Open(s);
  // With nothing to pick, waiting would never end. The script has to pass the block and reach the
  // assignment to V[4].
  Frame();
  EXPECT_EQ(reg(4), 7);
  for (int slot : {3, 17, 18}) EXPECT_EQ(ctx()->systemButtons[slot].bEnable, 1) << slot;
}

TEST_F(SelectTest, AHiddenWindowPausesTheChoice) {
  ChoiceScript s(kAllSelectable);
  Open(s);
  // Hiding keeps the choices and their sprites but sets the colour to 0, which is fully
  // transparent. Clicks are ignored until the block is shown and its colour is back.
  AdvSelectShow(ctx(), 0);
  uint32_t info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(sel().hButtonSprites[1], info);
  EXPECT_EQ(info[KUV_INFO_COLOR], 0u);
  ClickAt(50, CenterY(1));
  Frame(3);
  EXPECT_EQ(reg(1), 0);
  AdvSelectShow(ctx(), 1);
  KuvSpriteGetInfo(sel().hButtonSprites[1], info);
  EXPECT_EQ(info[KUV_INFO_COLOR], 0xFF102030u);
  ClickAt(50, CenterY(1));
  Frame(2);
  EXPECT_EQ(reg(1), 2);
}

TEST_F(SelectTest, AChoiceLeftByAResetGivesTheSystemButtonsBack) {
  ChoiceScript s(kAllSelectable);
  Open(s);
  // Makes sure the choice does hold the buttons, so that finding them enabled below can be put
  // down to the reset.
  ASSERT_EQ(ctx()->systemButtons[3].bEnable, 0);
  AdvScriptReset(ctx());
  for (int slot : {3, 17, 18}) EXPECT_EQ(ctx()->systemButtons[slot].bEnable, 1) << slot;
  EXPECT_EQ(sel().lCount, 0);
}

TEST_F(SelectTest, CloseReleasesAWaitingBlockOnce) {
  ChoiceScript s(kAllSelectable);
  Open(s);
  const KuvHandle first = sel().hButtonSprites[0];
  // Set to 0 before each close, so that a 1 afterwards can come only from the close itself.
  ctx()->messages.slots[2].parameter = 0;
  AdvSelectClose(ctx());
  EXPECT_EQ(KuvSpriteGetWidth(first), 0);
  EXPECT_EQ(ctx()->messages.slots[2].parameter, 1);
  EXPECT_EQ(ctx()->systemButtons[3].bEnable, 1);
  ctx()->messages.slots[2].parameter = 0;
  AdvSelectClose(ctx());  // nothing left to close
  EXPECT_EQ(ctx()->messages.slots[2].parameter, 0);
}

TEST_F(SelectTest, BadBlocksAreRefused) {
  Program p;
  Label l = p.label();
  p.call("select_begin", 0, {imm(0)});
  p.call("select", 0, {p.text("a"), l, imm(0), imm(0), imm(0), imm(0)});
  p.call("wait_frame", 0);  // not a choice command
  p.bind(l);
  Idle(p);
  Start(p);
  Frame();
  EXPECT_EQ(sel().lCount, 0);
  EXPECT_TRUE(machine_->log().has("select命令の形式に誤りがあります"));

  Program q;
  Label m = q.label();
  q.call("select_begin", 0, {imm(0)});
  // The fifth argument is the flags, 0 here, so these choices are hidden. Seventeen are refused
  // all the same: hidden choices count towards the limit though they take no slot.
  for (int i = 0; i < 17; ++i) q.call("select", 0, {q.text("a"), m, imm(0), imm(0), imm(0), imm(0)});
  q.call("end_select", 0);
  q.bind(m);
  Idle(q);
  machine_.reset();
  Start(q);
  Frame();
  EXPECT_TRUE(machine_->log().has("select命令が多すぎます"));
}

// Counts the live sprites in the store, whoever made them, so it is useful just as a difference
// between two moments. The store lock is held for the whole walk.
int LiveSprites() {
  std::lock_guard<std::recursive_mutex> lock(kuv::render::store_mutex());
  int n = 0;
  kuv::render::sprites().for_each([&n](uint32_t, const auto&) { ++n; });
  return n;
}

// A refused block releases the choices it had built; none stays on screen.
TEST_F(SelectTest, ARefusedBlockReleasesTheChoicesItBuilt) {
  const struct {
    const char* what;
    int shown;        // shown choices before the block goes wrong
    bool malformed;   // another command in the block, else too many choices
  } cases[] = {
      {"another command after two choices", 2, true},
      {"seventeen choices", 17, false},
  };
  for (const auto& c : cases) {
    Program p;
    Label l = p.label();
    p.call("select_init", 0, {p.file("choice"), imm(0x102030), imm(0x00FF00), imm(0x0000FF)});
    p.call("select_begin", 0, {imm(0)});
    // Flags 3 make these choices visible, so sprites are really built before the block fails.
    for (int i = 0; i < c.shown; ++i) p.call("select", 0, {p.text("a"), l, imm(0), imm(30 * i), imm(3), imm(0)});
    if (c.malformed) p.call("wait_frame", 0);
    p.call("end_select", 0);
    p.bind(l);
    Idle(p);
    machine_.reset();
    Start(p);
    // Taken after Start but before the first frame, which is when the block runs. Whatever the
    // block leaves behind shows as a difference.
    const int before = LiveSprites();
    Frame();
    EXPECT_EQ(sel().lCount, 0) << c.what;
    EXPECT_EQ(LiveSprites(), before) << c.what;
    for (int i = 0; i < ADV_SELECT_ITEMS; ++i) {
      EXPECT_EQ(sel().hButtonSprites[i], 0u) << c.what;
      EXPECT_EQ(sel().hTextSprites[i], 0u) << c.what;
    }
  }
}

TEST_F(SelectTest, TheSaveBlockRoundTripsAndChecksItsLabels) {
  ChoiceScript s(kAllSelectable, true);
  Open(s);
  adv::ByteWriter out;
  AdvSelectSave(ctx(), out, 1 << 20);
  // Seven values of 4 bytes: the image, three colours and three labels.
  ASSERT_EQ(out.size(), 28u);
  adv::ByteWriter small;
  // A limit of 20 is less than the 28 bytes needed, and the block is left out whole, not cut
  // short.
  AdvSelectSave(ctx(), small, 20);  // does not fit: left out
  EXPECT_EQ(small.size(), 0u);
  EXPECT_TRUE(machine_->log().has("save buffer over"));
  const AdvSelectState saved = sel();
  // Clears the state so that the values compared below must come from the saved bytes.
  std::memset(&sel(), 0, sizeof sel());
  adv::ByteReader in(out.data(), out.size());
  ASSERT_EQ(AdvSelectLoad(ctx(), in), 1);
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_EQ(sel().lImage, saved.lImage);
  EXPECT_EQ(sel().dwHoverColor, saved.dwHoverColor);
  EXPECT_EQ(sel().lClickLabel, saved.lClickLabel);
  std::vector<uint8_t> bytes(out.data(), out.data() + out.size());
  bytes[16] = 0xFF;  // a hover label far past the code
  // Byte 19 is the high byte of the little-endian label at 16 to 19, so 0x7F there puts it far
  // beyond the code.
  bytes[19] = 0x7F;
  bytes[0] = 0x77;   // an image past File.dat
  adv::ByteReader bad(bytes.data(), bytes.size());
  // Values out of range do not fail the load; they are replaced by 0. Missing bytes do: 24 of the
  // 28 are refused below.
  ASSERT_EQ(AdvSelectLoad(ctx(), bad), 1);
  EXPECT_EQ(sel().lHoverLabel, 0);
  EXPECT_EQ(sel().lImage, 0);
  adv::ByteReader shortBlock(bytes.data(), 24);
  EXPECT_EQ(AdvSelectLoad(ctx(), shortBlock), 0);
}

}  // namespace
}  // namespace ui_test
