// The message cycle: reveal times, click waits, auto and skip modes, read marks, text_h, text_cat
// and text_n, driven frame by frame on the fixed clock.
#include "message_fixture.h"

#include <algorithm>
#include <string>

#include "script/interpreter.h"
#include "text/glyph_reveal.h"

namespace message_test {
namespace {

// One message of TEXT with TIME, then V[5] := 7 once the script goes on.
Program OneMessage(const char8_t* text, int time, const char* command = "text") {
  Program p;
  MessageTest::Init(p);
  p.call(command, 1, {none(), none(), p.text(reinterpret_cast<const char*>(text)), imm(time)});
  p.mov(reg(5), imm(7));
  p.end();
  return p;
}

struct RevealCase {
  int time;
  int textSpeed;
  int revealingFrames;  // frames after the command's frame still revealing
};

class RevealTimes : public MessageTest, public testing::WithParamInterface<RevealCase> {};

TEST_P(RevealTimes, TheRevealEndsInTheClickWaitAfterItsTime) {
  const RevealCase c = GetParam();
  Start(OneMessage(u8"あいうえお", c.time), c.textSpeed);
  Frame();  // the command runs at 16 ms
  for (int i = 0; i < c.revealingFrames; ++i) {
    EXPECT_TRUE(state() & ADV_TEXT_REVEALING) << "frame " << i;
    Frame();
  }
  EXPECT_TRUE(state() & ADV_TEXT_CLICK_WAIT);
  EXPECT_FALSE(state() & ADV_TEXT_REVEALING);
  EXPECT_EQ(machine_->reg(5), 0);  // the script waits for the click
  EXPECT_EQ(TextAlpha(5, 10), 0xFFu);
}

INSTANTIATE_TEST_SUITE_P(Times, RevealTimes,
                         testing::Values(RevealCase{-1, 50, 0},   // whole text at once
                                         RevealCase{0, 0, 0},     // time 0 and speed 0: at once
                                         RevealCase{500, 50, 31}  // 500 ms from 16 ms: revealing through 516 ms
                                         ),
                         [](const testing::TestParamInfo<RevealCase>& i) {
                           const int t = i.param.time;
                           return "time_" + (t < 0 ? "minus_" + std::to_string(-t) : std::to_string(t)) + "_speed_" +
                                  std::to_string(i.param.textSpeed);
                         });

TEST_F(MessageTest, AHalfRevealedMessageShowsItsStartAndHidesItsEnd) {
  AdvTextRevealModeGet() = AdvTextRevealMode{1, 1, 0};  // glyph by glyph
  Start(OneMessage(u8"あいうえおかきくけこ", 1000));
  Frame();
  Frame(30);  // about half of 1000 ms
  EXPECT_EQ(TextAlpha(2, 10), 0xFFu);
  EXPECT_EQ(TextAlpha(24 * 9 + 5, 10), 0u);
}

TEST_F(MessageTest, AClickEndsTheClickWaitAndTheScriptGoesOn) {
  Start(OneMessage(u8"あい", -1));
  Frame(3);
  EXPECT_EQ(machine_->reg(5), 0);
  Click();
  EXPECT_EQ(state(), 0u);
  Frame();
  EXPECT_EQ(machine_->reg(5), 7);
}

// 24 glyphs of 24 pixels: text length 24 x 24 + 64 = 640; (640 / 24) x 50 + 500 = 1800 ms.
TEST_F(MessageTest, AutoModeAdvancesAfterTheAutoTime) {
  AdvTextRevealModeGet() = AdvTextRevealMode{1, 1, 0};
  Start(OneMessage(u8"あいうえおかきくけこさしすせそたちつてとなにぬね", -1));
  ctx()->autoWord = 1;
  Frame();  // click wait from 16 ms
  EXPECT_EQ(window().lTextLength, 640);
  EXPECT_EQ(window().lRevealTime, 1800);
  Frame(107);  // 1800 ms after the start of the wait: 16 + 1783
  EXPECT_TRUE(state() & ADV_TEXT_CLICK_WAIT);
  Frame();
  EXPECT_EQ(state(), 0u);
}

// The line sweep's length of a message without glyphs is 64 (no last rectangle to take).
TEST_F(MessageTest, AnEmptyOrTagsOnlyMessageHasTheLengthOfNoGlyphs) {
  for (const char* text : {"", "<br><c#FF0000></c>"}) {
    Start(OneMessage(reinterpret_cast<const char8_t*>(text), 500));
    Frame();
    EXPECT_EQ(window().lTextLength, 64) << text;
    Stop();
  }
}

TEST_F(MessageTest, FontSizeZeroAndMinusSpacingDoNotDivideByZero) {
  struct Case {
    int font, spacing;
  };
  for (Case c : {Case{0, 0}, Case{24, -24}}) {
    Program p;
    p.call("text_init", 0, {imm(c.font), imm(0), imm(0), imm(64), imm(32), imm(0), imm(0), imm(0)});
    p.call("text_set_char_space", 0, {imm(c.spacing)});
    p.call("text", 1, {none(), none(), p.text("ab"), imm(0)});
    p.end();
    Start(p);
    Frame();
    const int32_t length = window().lTextLength;
    EXPECT_EQ(window().lRevealTime, length / std::max(c.font, 1) * 50) << c.font;
    Click();  // the whole text at once, then the click wait with its auto time
    EXPECT_TRUE(state() & ADV_TEXT_CLICK_WAIT) << c.font;
    EXPECT_EQ(window().lRevealTime, length / std::max(c.font + c.spacing, 1) * 50 + 500) << c.font;
    Stop();
  }
  AdvTextLayoutGet().charSpace = 0;
}

struct SkipCase {
  bool read;
  bool skipUnread;
  bool ends;
};

class SkipMode : public MessageTest, public testing::WithParamInterface<SkipCase> {};

TEST_P(SkipMode, SkipPassesReadTextAndStopsAtUnreadText) {
  const SkipCase c = GetParam();
  Program p;
  MessageTest::Init(p);
  const advasm::Text text = p.text(U8(u8"既読かどうか"), 3);
  if (c.read) p.call("text_set_read", 0, {text});
  p.call("text", 1, {none(), none(), text, imm(-1)});
  p.mov(reg(5), imm(7));
  p.end();
  Start(p);
  machine_->data()->system.bSkipUnread = c.skipUnread ? 1 : 0;
  ctx()->skipMode = 1;
  Frame(3);
  EXPECT_EQ(machine_->reg(5), c.ends ? 7 : 0);
  EXPECT_NE(AdvReadFlagTest(machine_->data()->tables, 3), 0);
  // Unread text in skip mode without skip-unread posts script message 1.
  EXPECT_EQ(ctx()->messages.slots[1].flag, (!c.read && !c.skipUnread) ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SkipMode,
                         testing::Values(SkipCase{true, false, true}, SkipCase{false, false, false},
                                         SkipCase{false, true, true}),
                         [](const testing::TestParamInfo<SkipCase>& i) {
                           return std::string(i.param.read ? "read" : "unread") +
                                  (i.param.skipUnread ? "_skip_unread_on" : "_skip_unread_off");
                         });

TEST_F(MessageTest, TextHWithMinusTwoShowsAllAndEndsWithoutAClick) {
  Start(OneMessage(u8"あいう", -2, "text_h"));
  Frame();
  EXPECT_EQ(state(), 0u);
  EXPECT_EQ(TextAlpha(5, 10), 0xFFu);
  Frame();
  EXPECT_EQ(machine_->reg(5), 7);
}

TEST_F(MessageTest, TextWGoesOnAtOnceAndEndsByItself) {
  Program p;
  MessageTest::Init(p);
  p.call("text_w", 1, {none(), none(), p.text(U8(u8"あいう")), imm(100)});
  p.mov(reg(5), imm(7));
  p.end();
  Start(p);
  Frame();
  EXPECT_TRUE(state() & ADV_TEXT_KIND_W);
  EXPECT_EQ(AdvClickLatch.on, 1);
  Frame();
  EXPECT_EQ(machine_->reg(5), 7);
  Frame(8);
  EXPECT_EQ(state(), 0u);
  EXPECT_TRUE(AdvTextRevealDoneIs());
}

TEST_F(MessageTest, ALatchedClickDuringTextWCountsInTheFollowingFrames) {
  Program p;
  MessageTest::Init(p);
  p.call("text_w", 1, {none(), none(), p.text(U8(u8"あいう")), imm(1000)});
  p.call("text_n", 1, {none(), none(), p.text("b"), imm(5000)});
  p.end();
  Start(p);
  Frame(2);
  Click();
  Frame();
  EXPECT_EQ(AdvClickLatch.bits & 8, 8);
  EXPECT_EQ(AdvSkipWord(ctx()) & 8, 8);
}

// text_w, then wait 1000, 0 with or without a click in it, then wait_click -1: a click made after
// the text_w reveal ended still advances the click wait, which then ends in the next frame.
// Whole engine frames: the frame's own look at the skip word latches the click.
class ClickAfterTextW : public MessageTest, public testing::WithParamInterface<bool> {
 protected:
  void EngineFrame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      kuv::clock_begin_frame(++frame_);
      machine_->EngineFrames(1);
    }
  }
};

TEST_P(ClickAfterTextW, WaitClickTakesTheLatchedClick) {
  const bool clicked = GetParam();
  Program p;
  MessageTest::Init(p);
  p.call("text_w", 1, {none(), none(), p.text(U8(u8"あいう")), imm(100)});
  p.call("wait", 0, {imm(1000), imm(0)});
  p.call("wait_click", 0, {imm(-1)});
  p.mov(reg(5), imm(7));
  p.end();
  Start(p);
  EngineFrame(20);  // the reveal is over
  ASSERT_TRUE(AdvTextRevealDoneIs());
  if (clicked) {
    machine_->KeyDown(0x800000);
    EngineFrame();
    machine_->KeyUp(0x800000);
  }
  int frames = 0;
  while (ctx()->wait.dwLength != 0 && frames < 120) {
    EngineFrame();
    ++frames;
  }
  EngineFrame(3);  // wait_click, the end of the click wait, the script going on
  EXPECT_FALSE(AdvTextRevealDoneIs());  // wait_click took both end marks
  EXPECT_EQ(machine_->reg(5), clicked ? 7 : 0);
  if (!clicked) {
    EXPECT_TRUE(state() & ADV_TEXT_CLICK_WAIT);
  }
}

INSTANTIATE_TEST_SUITE_P(Clicks, ClickAfterTextW, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) {
                           return i.param ? "click_during_the_wait" : "no_click";
                         });

TEST_F(MessageTest, TextCatKeepsTheEarlierPartAndRevealsTheNewOne) {
  AdvTextRevealModeGet() = AdvTextRevealMode{1, 1, 0};
  Program p;
  MessageTest::Init(p);
  p.call("text_w", 1, {none(), none(), p.text(U8(u8"あい")), imm(-1)});
  p.call("text_cat", 1, {none(), none(), p.text(U8(u8"うえ")), imm(1000)});
  p.mov(reg(5), imm(7));
  p.end();
  Start(p);
  Frame(2);
  EXPECT_EQ(AdvGlyphRectDoneList().size(), 2u);
  EXPECT_EQ(window().szText, Sjis(u8"あいうえ"));
  EXPECT_EQ(TextAlpha(5, 10), 0xFFu);       // the earlier part stays
  EXPECT_EQ(TextAlpha(24 * 3 + 5, 10), 0u);  // the end of the new part is still hidden
  EXPECT_TRUE(state() & ADV_TEXT_REVEALING);
}

TEST_F(MessageTest, TextNLeavesBacklogAndSaveTextAlone) {
  Program p;
  MessageTest::Init(p);
  p.call("text", 1, {none(), none(), p.text(U8(u8"一つ目")), imm(-1)});
  p.call("text_n", 1, {none(), none(), p.text(U8(u8"二つ目")), imm(-1)});
  p.mov(reg(5), imm(7));
  p.end();
  Start(p);
  Frame();
  Click();
  Frame(2);
  EXPECT_EQ(machine_->reg(5), 7);
  EXPECT_EQ(ctx()->history.lCount, 1);
  EXPECT_EQ(ctx()->saveBuffer.szSaveText, Sjis(u8"一つ目"));
  EXPECT_EQ(ctx()->history.bRecordOff, 0);
}

TEST_F(MessageTest, TextGetFlagsFollowsTheMessage) {
  Program p;
  MessageTest::Init(p);
  p.call("text", 1, {none(), none(), p.text(U8(u8"あい")), imm(100)});
  p.call("text_get_flags", 6);
  p.end();
  Start(p);
  Frame();
  EXPECT_EQ(state(), ADV_TEXT_KIND_PLAIN | ADV_TEXT_REVEALING);
  Frame(8);
  EXPECT_EQ(state(), ADV_TEXT_KIND_PLAIN | ADV_TEXT_CLICK_WAIT);
  Click();
  Frame();
  EXPECT_EQ(machine_->reg(6), 0);  // no message is active once the script goes on
}

TEST_F(MessageTest, MessagesWithoutAWindowAreErrors) {
  Program p;
  p.call("text", 1, {none(), none(), p.text("x"), imm(0)});
  p.end();
  Start(p);
  machine_->Run();
  EXPECT_TRUE(machine_->log().has("text initialize error : text"));
}

}  // namespace
}  // namespace message_test

namespace message_test {
namespace {

TEST_F(MessageTest, TextWThenWaitClickWaitsForTheClick) {
  Program p;
  MessageTest::Init(p);
  p.call("text_w", 1, {none(), none(), p.text(U8(u8"あいう")), imm(100)});
  p.call("wait_click", 1, {imm(-1)});
  p.mov(reg(5), imm(7));
  p.end();
  Start(p);
  Frame(12);
  EXPECT_EQ(machine_->reg(5), 0);
  EXPECT_TRUE(state() & ADV_TEXT_CLICK_WAIT);
  Click();
  Frame();
  EXPECT_EQ(machine_->reg(5), 7);
}

}  // namespace
}  // namespace message_test
