// The backlog page: layout of its lines, rebuilding from another top, face and jump buttons, the
// highlight and voice replay, and closing.
#include "text/message_fixture.h"

#include <cstring>
#include <initializer_list>

#include "kuv/input/button_group.h"
#include "kuv/input/input.h"
#include "script/dispatch.h"
#include "script/value_stack.h"
#include "ui/button.h"

namespace message_test {
namespace {

using advasm::Label;

// Opens the backlog page from a script and checks the sprites, buttons and log lines that come of
// it. Layout has to come before the entries, because history_init clears them, and history_begin
// after both. Start prepares the machine and Frame runs the script, so what a test changes in the
// context between the two is seen by the script. Once the script has ended, Command sends further
// backlog commands to the open page. Expected positions are worked out from the sprites' own
// heights, so they do not depend on the font's measures.
constexpr int kNameX = 4, kNameY = 2, kTextX = 10, kTextY = 30, kSpacing = 8, kBottom = 400;

class BacklogPage : public MessageTest {
 protected:
  void TearDown() override {
    MessageTest::TearDown();
    // Button groups are kept outside the machine and would carry over into the next test.
    kuv::button_groups_reset();
  }

  // The window and the backlog layout.
  static void Layout(Program& p) {
    Init(p, 24, 600, 100);
    // In order: name position, text position, two values left at 0, line spacing, text colour and
    // highlight colour. The highlight test expects these colours with 0xFF alpha added.
    p.call("history_init", 1,
           {imm(kNameX), imm(kNameY), imm(kTextX), imm(kTextY), imm(0), imm(0), imm(kSpacing), imm(0xFFFFFF),
            imm(0xFF0000)});
    p.call("history_set_rect", 1, {imm(0), imm(0), imm(640), imm(kBottom)});
  }
  static void Entry(Program& p, advasm::Operand voice, advasm::Operand name, const char8_t* text) {
    p.call("set_history", 1, {voice, name, p.text(U8(text))});
  }

  // Runs a group-0x0e command with ARGS in script order.
  int Command(uint32_t code, std::initializer_list<int32_t> args = {}) {
    // Arguments are pushed from last to first, leaving the first on top of the stack as a script
    // call would.
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) AdvStackPush(ctx(), *it);
    return AdvCommandFind(code)(ctx());
  }

  static float Info(KuvHandle sprite, int word) {
    uint32_t info[92] = {};
    KuvSpriteGetInfo(sprite, info);
    // The info block is an array of 32-bit words; positions are stored in it as float bits, so
    // they are copied out, not converted. Word reads the integer fields.
    float f;
    std::memcpy(&f, &info[word], sizeof f);
    return f;
  }
  static uint32_t Word(KuvHandle sprite, int word) {
    uint32_t info[92] = {};
    KuvSpriteGetInfo(sprite, info);
    return info[word];
  }
  static int32_t Height(KuvHandle sprite) {
    int32_t rect[4] = {};
    KuvSpriteGetRect(sprite, rect);
    return rect[3];
  }

  AdvHistory& history() { return ctx()->history; }
};

TEST_F(BacklogPage, LinesStackUpwardFromTheBottomAndNarrationHasNoNameOffset) {
  Program p;
  Layout(p);
  Entry(p, none(), none(), u8"語り<d1>言葉</d>");
  Entry(p, p.file("vo12a"), p.text(U8(u8"名前")), u8"台詞");
  p.call("history_begin", 1);
  p.call("history_get_lines", 10);
  p.call("history_get_top_max", 11);
  p.call("history_get_height", 12);
  p.end();
  Start(p);
  Frame();
  const AdvHistory& h = history();
  EXPECT_EQ(machine_->reg(10), 2);
  EXPECT_EQ(machine_->reg(11), 0);
  EXPECT_EQ(h.bPageOpen, 1);
  EXPECT_EQ(ctx()->tips.lNextIndex, 0);  // no link is recorded while the page is open
  const KuvHandle text0 = h.hTextSprites[0], name0 = h.hNameSprites[0], text1 = h.hTextSprites[1];
  ASSERT_NE(text0, 0u);
  ASSERT_NE(text1, 0u);
  // The newest entry sits at the bottom and its name and text heights are taken off 400. Were each
  // sprite 24 high, y0 would be 352, the name at 354 and the text at 382; the narration above
  // would be at 352 - 8 - 24 = 320.
  const int32_t y0 = kBottom - Height(text0) - Height(name0);
  EXPECT_EQ(Info(name0, KUV_INFO_X), kNameX);
  EXPECT_EQ(Info(name0, KUV_INFO_Y), kNameY + y0);
  EXPECT_EQ(Info(text0, KUV_INFO_X), kTextX);
  EXPECT_EQ(Info(text0, KUV_INFO_Y), kTextY + y0);
  const int32_t y1 = y0 - kSpacing - Height(text1);
  EXPECT_EQ(Info(text1, KUV_INFO_X), kTextX);
  EXPECT_EQ(Info(text1, KUV_INFO_Y), y1);  // without the text y offset
  EXPECT_EQ(Word(h.hNameSprites[1], KUV_INFO_SHOWN), 0u);
  EXPECT_EQ(Word(text1, KUV_INFO_SHOWN), 1u);
  // Two lines have one spacing between them; the name and text offsets do not count towards the
  // height.
  EXPECT_EQ(machine_->reg(12), Height(text1) + kSpacing + Height(text0) + Height(name0));
}

TEST_F(BacklogPage, SetTopRebuildsOnlyForAnotherTopWithinTheCount) {
  Program p;
  Layout(p);
  Entry(p, none(), none(), u8"一");
  Entry(p, none(), none(), u8"二");
  p.call("history_begin", 1);
  p.end();
  Start(p);
  Frame();
  const KuvHandle first = history().hTextSprites[0];
  // 0 is the top already in use: the same sprite handle shows that nothing was rebuilt.
  Command(0x0e0004, {0});
  EXPECT_EQ(history().hTextSprites[0], first);
  // 3 is past the two entries: the lines are removed, but lTop stays at 0.
  Command(0x0e0004, {3});
  EXPECT_EQ(history().lLines, 0);
  EXPECT_EQ(history().lTop, 0);
  // Starting at entry 1 leaves out the newest, so one line remains.
  Command(0x0e0004, {1});
  EXPECT_EQ(history().lLines, 1);
  EXPECT_EQ(history().lTop, 1);
  Command(0x0e0002);  // history_end
  EXPECT_EQ(history().bPageOpen, 0);
  EXPECT_EQ(history().lLines, 0);
  EXPECT_EQ(history().hHighlight, 0u);
  EXPECT_EQ(history().hTextSprites[0], 0u);
}

TEST_F(BacklogPage, FaceIconsComeFromTheVoiceName) {
  Program p;
  Layout(p);
  p.call("history_face_btn_set", 1, {imm(1), imm(0), imm(0)});
  p.call("history_btn_set_sound", 1, {imm(2), none(), imm(0)});
  // The two characters after VO pick the icon: 12 gives IC12, and "ab", not being digits, falls
  // back to IC99. A voice that does not start with VO gets no icon.
  Entry(p, p.file("VO12abc"), p.text("A"), u8"a");
  Entry(p, p.file("voab"), p.text("B"), u8"b");
  Entry(p, p.file("XY01"), p.text("C"), u8"c");
  Entry(p, p.file("VO34"), none(), u8"d");  // no speaker: no face button
  p.call("history_begin", 1);
  p.end();
  Start(p);
  // Group 2, the number passed to history_btn_set_sound, has to be set up before Frame runs the
  // script.
  AdvButtonGroupInit(ctx(), 2, 0, 0, 0, 0);
  Frame();
  EXPECT_TRUE(machine_->log().has("[IC12]"));
  EXPECT_TRUE(machine_->log().has("[IC99]"));
  EXPECT_EQ(machine_->log().count("[IC"), 2);
}

TEST_F(BacklogPage, JumpButtonsOnlyForEntriesWithAHistoryId) {
  Program p;
  Layout(p);
  const Label click = p.label(), after = p.label(), start = p.label();
  // The click and after routines stand first in the code, so the script jumps over them; they
  // serve only as label targets.
  p.jmp(start);
  p.bind(click);
  p.ret();
  p.bind(after);
  p.ret();
  p.bind(start);
  Entry(p, none(), none(), u8"前");
  // Switched on between the two entries, so only the second gets an id and with it a button. 500
  // becomes the button's x.
  p.call("history_jump_btn_mode", 1, {imm(1), imm(500), imm(0)});
  p.call("history_jump_btn_set", 1, {imm(3), p.file("#FF00FF00"), click, imm(0), after});
  Entry(p, none(), none(), u8"後");
  p.call("history_begin", 1);
  p.end();
  Start(p);
  AdvButtonGroupInit(ctx(), 3, 0, 0, 0, 0);
  Frame();
  const AdvHistory& h = history();
  ASSERT_EQ(h.lLines, 2);
  EXPECT_NE(h.hJumpButtons[0], 0u);
  EXPECT_EQ(h.hJumpButtons[1], 0u);  // recorded while jump buttons were off
  const AdvButton& b = ctx()->buttons.groups[3].buttons[0];
  ASSERT_NE(b.lpImage, nullptr);
  EXPECT_EQ(b.lpImage->hSprite, h.hJumpButtons[0]);
  // Labels are kept as script points, so the machine translates the program's label before
  // comparing.
  EXPECT_EQ(static_cast<uint32_t>(b.lClickLabel), machine_->point(click));
  EXPECT_EQ(static_cast<uint32_t>(h.lAfterJumpLabel), machine_->point(after));
  EXPECT_EQ(Info(b.lpImage->hSprite, KUV_INFO_X), 500);
  Command(0x0e0002);
  // Closing the page also takes its buttons out of the group.
  EXPECT_EQ(ctx()->buttons.groups[3].buttons[0].lpImage, nullptr);
}

TEST_F(BacklogPage, ThePointerHighlightsAVoicedLineAndAClickReplaysItsVoice) {
  Program p;
  Layout(p);
  Entry(p, p.file("vo05"), p.text("A"), u8"声");
  Entry(p, none(), p.text("B"), u8"無声");
  p.call("history_begin", 1);
  p.end();
  Start(p);
  machine_->data()->AdvVoiceCheckFlag = 1;  // a voice that cannot be read is logged
  Frame();
  const AdvHistory& h = history();
  // The voiced line was recorded first, so it is index 1.
  const KuvHandle voiced = h.hTextSprites[1];
  const int x = static_cast<int>(Info(voiced, KUV_INFO_X)) + 5;
  const int y = static_cast<int>(Info(voiced, KUV_INFO_Y)) + 5;
  kuv::InputEvent move;
  move.x = x;
  move.y = y;
  kuv::input_post(move);
  // A posted event is seen by the command only after a new input frame has begun.
  machine_->BeginInputFrame();
  // With the pointer alone the line is highlighted and no voice is read; the replay needs the
  // press sent further down.
  Command(0x0e0006);
  EXPECT_EQ(Word(voiced, KUV_INFO_COLOR), 0xFFFF0000u);
  EXPECT_EQ(Word(h.hTextSprites[0], KUV_INFO_COLOR), 0xFFFFFFFFu);
  EXPECT_EQ(Word(h.hHighlight, KUV_INFO_SHOWN), 1u);
  EXPECT_EQ(Info(h.hHighlight, KUV_INFO_Y), Info(voiced, KUV_INFO_Y));
  EXPECT_FALSE(machine_->log().has("voice file read : VO05"));
  machine_->KeyDown(0x800000);
  machine_->BeginInputFrame();
  Command(0x0e0006);
  EXPECT_TRUE(machine_->log().has("voice file read : VO05"));
}

// A backlog restored from a damaged save: a count past the table and texts that fill their
// fields without an end.
TEST_F(BacklogPage, ARestoredBacklogOutsideItsBoundsStaysInsideTheTable) {
  Program p;
  Init(p, 24, 600, 100);  // no history_init: it would clear the entries
  p.call("history_set_rect", 1, {imm(0), imm(0), imm(640), imm(kBottom)});
  p.call("history_begin", 1);
  p.call("history_get_text", 10, {imm(0), advasm::strvar(0), advasm::strvar(1), advasm::strvar(2)});
  p.end();
  Start(p);
  // Filled after Start and before Frame, so history_begin and history_get_text both meet these
  // values.
  AdvHistory& h = history();
  h.lCount = 1000;
  for (AdvHistoryEntry& e : h.entries) {
    std::memset(e.szName, 'n', sizeof e.szName);
    std::memset(e.szText, 't', sizeof e.szText);
    std::memset(e.szVoice, 'v', sizeof e.szVoice);
  }
  Frame();
  EXPECT_EQ(h.bPageOpen, 1);
  EXPECT_LE(h.lLines, ADV_HISTORY_ENTRIES);
  // With no terminator in the field, the copy ends at the field's size less one, which leaves room
  // for the ending zero.
  EXPECT_EQ(std::strlen(ctx()->stringVariables[2]), sizeof(AdvHistoryEntry::szText) - 1);
  EXPECT_EQ(std::strlen(ctx()->stringVariables[1]), sizeof(AdvHistoryEntry::szVoice) - 1);
}

}  // namespace
}  // namespace message_test
