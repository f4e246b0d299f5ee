// The tips-link commands over links recorded while messages are drawn.
#include "text/message_fixture.h"

#include "platform/sprite.h"

namespace message_test {
namespace {

using advasm::Label;
using advasm::strvar;

class TipsLinks : public MessageTest {
 protected:
  // One message of TEXT shown whole, then the script waits for the click.
  static void Message(Program& p, const char8_t* text) {
    p.call("text", 1, {none(), none(), p.text(U8(text)), imm(-1)});
  }
};

// The text command holds the script until the click, so the queries run in the second frame, once
// both links are recorded. With two links the count reads 1 while lNextIndex is 2, and a link
// opened by a bare <d> has the id -1.
TEST_F(TipsLinks, TwoLinksAreCountedAndReadBack) {
  Program p;
  Init(p);
  Message(p, u8"<d5>あい</d>う<d>え</d>");
  p.call("tips_get_count", 10);
  p.call("tips_get_param", 11, {imm(0), imm(0)});
  p.call("tips_get_param", 12, {imm(1), imm(0)});
  // Three full-width characters of 24 pixels, あいう, stand before the second link, so its x is 72.
  p.call("tips_get_param", 13, {imm(1), imm(1)});  // first line x of the second link
  // Part 0 is the whole link text; the call also returns 5, the id of link 0. The string it stores
  // is what the search below looks up, so this call has to come first.
  p.call("tips_get_str", 14, {imm(0), strvar(0), imm(0)});
  p.call("tips_search", 15, {strvar(0)});
  p.call("tips_get_param", 16, {imm(0), imm(12)});  // the window's font size
  p.call("tips_get_param", 17, {imm(40), imm(0)});  // outside the table
  p.call("tips_search", 18, {p.text("x")});        // not a string variable
  // Parts 0 to 2 are the whole text and its two lines; 3 is refused with a log line and the result
  // 0.
  p.call("tips_get_str", 19, {imm(0), strvar(1), imm(3)});
  p.end();
  Start(p);
  Frame();
  Click();
  Frame();
  EXPECT_EQ(ctx()->tips.lNextIndex, 2);
  EXPECT_EQ(machine_->reg(10), 1);
  EXPECT_EQ(machine_->reg(11), 5);
  EXPECT_EQ(machine_->reg(12), -1);
  EXPECT_EQ(machine_->reg(13), 24 * 3);
  EXPECT_EQ(ctx()->stringVariables[0], Sjis(u8"あい"));
  EXPECT_EQ(machine_->reg(14), 5);
  EXPECT_EQ(machine_->reg(15), 0);
  EXPECT_EQ(machine_->reg(16), 24);
  EXPECT_EQ(machine_->reg(17), 0);
  EXPECT_EQ(machine_->reg(18), -1);
  EXPECT_TRUE(machine_->log().has("tips_search : string型以外の型を指定しました。"));
  EXPECT_EQ(machine_->reg(19), 0);
  EXPECT_TRUE(machine_->log().has("tips_get_str : [3]バッファ指定ミス"));
}

// あいう fills the 72 pixels, so え wraps inside the link: part 1 is いう and part 2 is えお. Parameter 9
// reads 1 for the split link, and the second line starts at x 0.
TEST_F(TipsLinks, AWrappedLinkSplitsAtTheUnitThatWrapped) {
  Program p;
  Init(p, 24, 72);  // three characters a line
  Message(p, u8"あ<d1>いうえお</d>");
  p.call("tips_get_param", 10, {imm(0), imm(9)});
  p.call("tips_get_param", 11, {imm(0), imm(5)});
  p.call("tips_get_param", 12, {imm(0), imm(6)});
  p.call("tips_get_param", 13, {imm(0), imm(4)});
  p.call("tips_get_str", 14, {imm(0), strvar(1), imm(1)});
  p.call("tips_get_str", 15, {imm(0), strvar(2), imm(2)});
  p.end();
  Start(p);
  Frame();
  Click();
  Frame();
  EXPECT_EQ(machine_->reg(10), 1);
  EXPECT_EQ(machine_->reg(11), 0);
  EXPECT_GT(machine_->reg(12), 0);
  EXPECT_EQ(machine_->reg(12), machine_->reg(13));  // the second line starts where the first ends
  EXPECT_EQ(ctx()->stringVariables[1], Sjis(u8"いう"));
  EXPECT_EQ(ctx()->stringVariables[2], Sjis(u8"えお"));
}

TEST_F(TipsLinks, TipsColoursDrawTheLinkUnlessSwitchedOff) {
  for (const bool on : {true, false}) {
    Program p;
    Init(p);
    p.call("tips_set_color", 1, {imm(on ? 0xFFFF0000u : 0xFFFFFFFFu), imm(0xFF000000u)});
    // A first argument of -1 turns link colouring off, after which both characters must come out
    // in the same colour.
    if (!on) p.call("tips_set_color", 1, {imm(-1), imm(0)});
    Message(p, u8"あ<d1>い</d>");
    p.end();
    Start(p);
    Frame();
    // Samples the centre of the first and second 24 pixel cells, x 12 and 36. The mask drops the
    // alpha byte so that just the colours are compared.
    const uint32_t plain = KuvGetPixel(window().lpText->hSprite, 12, 12) & 0xFFFFFF;
    const uint32_t link = KuvGetPixel(window().lpText->hSprite, 24 + 12, 12) & 0xFFFFFF;
    if (on) {
      EXPECT_EQ(link, 0xFF0000u);
      EXPECT_NE(plain, link);
    } else {
      EXPECT_EQ(plain, link);
    }
    Stop();
  }
}

// Enter label: V[20] += 1; leave label: V[21] += 1.
TEST_F(TipsLinks, EnterRunsOncePerMessageAndStopKeepsOnlyTheLeave) {
  Program p;
  Init(p);
  const Label enter = p.label(), leave = p.label(), start = p.label();
  // Skips the handler bodies, which would otherwise run as part of the main script and reach a ret
  // without a call.
  p.jmp(start);
  p.bind(enter);
  p.add(reg(20), imm(1));
  p.ret();
  p.bind(leave);
  p.add(reg(21), imm(1));
  p.ret();
  p.bind(start);
  p.call("tips_set_label", 1, {enter, leave});
  Message(p, u8"<d1>あ</d>");
  // Copies both counters between the messages. V[23] is 1 afterwards, so the leave has already run
  // when the script goes on after the click.
  p.mov(reg(22), reg(20));
  p.mov(reg(23), reg(21));
  p.call("tips_stop", 1);
  Message(p, u8"いう");
  p.mov(reg(24), imm(1));
  p.end();
  Start(p);
  // Five frames with the message on screen still give one enter, because bEntered stays set until
  // the message is left.
  Frame(5);
  EXPECT_EQ(machine_->reg(20), 1);
  EXPECT_EQ(ctx()->tips.bEntered, 1);
  Click();
  Frame(5);
  EXPECT_EQ(machine_->reg(22), 1);
  EXPECT_EQ(machine_->reg(23), 1);
  EXPECT_EQ(ctx()->tips.bEntered, 0);
  Click();
  Frame(2);
  EXPECT_EQ(machine_->reg(24), 1);
  EXPECT_EQ(machine_->reg(20), 1);  // no enter for the second message
  EXPECT_EQ(machine_->reg(21), 2);  // but its leave
}

TEST_F(TipsLinks, ResetInitAndPause) {
  Program p;
  Init(p);
  Message(p, u8"<d7>あ</d><d8>い</d>");
  p.call("tips_reset", 1);
  p.call("tips_get_param", 10, {imm(0), imm(0)});
  p.call("tips_get_param", 11, {imm(1), imm(0)});  // only the next index and entry 0 are cleared
  // tips_pause toggles and returns the state before the call: 0, then 1, with the flag reading 1
  // in between.
  p.call("tips_pause", 12);
  p.call("tips_get_flag", 13);
  p.call("tips_pause", 14);
  p.call("tips_set_color", 1, {imm(0xFF00FF00u), imm(0)});
  // Runs last because it clears what the queries above read. Unlike tips_reset it also empties
  // entry 1 and turns the colours off.
  p.call("tips_init", 1);
  p.end();
  Start(p);
  Frame();
  Click();
  Frame();
  EXPECT_EQ(machine_->reg(10), 0);
  EXPECT_EQ(machine_->reg(11), 8);
  EXPECT_EQ(machine_->reg(12), 0);
  EXPECT_EQ(machine_->reg(13), 1);
  EXPECT_EQ(machine_->reg(14), 1);
  EXPECT_EQ(ctx()->tips.bColourOn, 0);
  EXPECT_EQ(ctx()->tips.lNextIndex, 0);
  EXPECT_EQ(ctx()->tips.entries[1].lId, 0);
}

}  // namespace
}  // namespace message_test
