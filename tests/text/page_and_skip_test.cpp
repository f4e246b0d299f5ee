// The visual-novel page, the scene skip that stops at unread text, the deferred-voice path and
// text_hide during fast skip.
#include "message_fixture.h"

#include "script/interpreter.h"

namespace message_test {
namespace {

// Each text with time -1 stops in its click wait, so a Click and the Frame after it bring on
// exactly one message. The position of the text sprite then tells on which line of the page that
// message landed.
TEST_F(MessageTest, APageThatWouldOverflowStartsANewPage) {
  Program p;
  Init(p);
  p.call("text_init_visualnovelmode", 0, {imm(0), imm(0), imm(800), imm(100)});
  p.call("set_text_mode", 0, {imm(1)});
  for (const char* t : {"A", "B", "C", "D"}) p.call("text", 1, {none(), none(), p.text(t), imm(-1)});
  p.end();
  Start(p);
  Frame();
  ASSERT_NE(window().lpPage, nullptr);
  EXPECT_EQ(window().lpText->t.pos[1], 0);
  Click();
  Frame();
  EXPECT_EQ(window().lpText->t.pos[1], 24);  // below the first line of the page
  Click();
  Frame();
  // The third message still fits: 48 + 24 + 24 = 96 stays within the page height of 100.
  EXPECT_EQ(window().lpText->t.pos[1], 48);
  EXPECT_STREQ(window().szPageText, "A<br><reset>B<br><reset>C<br><reset>");
  Click();
  Frame();
  EXPECT_EQ(window().lpText->t.pos[1], 0);  // 72 + 24 + 24 passes the page height of 100
  EXPECT_STREQ(window().szPageText, "D<br><reset>");
}

TEST_F(MessageTest, ASceneSkipStopsAtUnreadTextAndTheMessageRunsAgain) {
  Program p;
  Init(p);
  p.call("text", 1, {none(), none(), p.text("unread", 7), imm(-1)});
  p.end();
  Start(p);
  // Set after Start, which builds the context. Text 7 is unread because Start gives the machine a
  // zeroed table of read marks.
  ctx()->sceneSkip = 1;
  ctx()->sceneSkipArg = 0;
  Frame();
  EXPECT_EQ(ctx()->sceneSkip, 0);
  EXPECT_EQ(state(), 0u);
  EXPECT_EQ(ctx()->stackDepth, 4);  // the arguments are back for the second run
  EXPECT_TRUE(machine_->log().has("cancel scene skip text"));
  Frame();
  EXPECT_TRUE(state() & ADV_TEXT_CLICK_WAIT);
  EXPECT_EQ(ctx()->stackDepth, 0);
}

TEST_F(MessageTest, TheDeferredVoicePathShowsTheMessage) {
  Program p;
  Init(p);
  p.call("text_set_voice_thread", 2, {imm(1)});
  p.call("text", 1, {none(), p.text("nm"), p.text("deferred"), imm(-1)});
  p.end();
  Start(p);
  // The direct path is in its click wait after one frame; the deferred one is given two before the
  // checks.
  Frame(2);
  EXPECT_TRUE(state() & ADV_TEXT_CLICK_WAIT);
  EXPECT_STREQ(window().szText, "deferred");
  EXPECT_EQ(ctx()->history.lCount, 1);
  EXPECT_TRUE(machine_->log().has("text*  deferred"));
  // The mode outlives the machine and SetUp does not reset it, so leaving it on would send the
  // messages of later tests down the deferred path.
  AdvTextVoiceThreadMode() = 0;
}

TEST_F(MessageTest, TextHideAndShowDoNothingWhileFastSkipping) {
  Program p;
  Init(p);
  p.call("text_show", 0, {imm(0)});
  p.call("text_hide", 0, {imm(0)});
  p.end();
  Start(p);
  ctx()->historySkip = 1;
  machine_->Run();
  EXPECT_EQ(window().bVisible, 0);
  ctx()->historySkip = 0;
}

}  // namespace
}  // namespace message_test
