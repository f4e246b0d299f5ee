// The renderer and the expansion with the engine's state, and the layout settings commands.
#include <cstring>

#include "advasm/source.h"
#include "markup/markup_fixture.h"
#include "support/engine_machine.h"

namespace {

using advtest::ScriptMachine;

// Runs assembled scripts on a ScriptMachine, or uses it just for its context, and checks what text
// layout, rendering and expansion take from the engine state. The context fields are set before
// the Run or call that reads them.
advasm::Program Source(const char* text) { return advasm::AssembleSource(text, "markup.asm"); }

TEST_F(MarkupTest, LayoutCommandsReturnTheOldValues) {
  ScriptMachine m(Source(R"(
.entry start
start:  call text_set_char_space, r1, 3
        call text_set_char_space, r2, 5
        call text_set_step_mode, r3, 1
        call text_set_line_interval, r4, 4, 2, 1
        call text_set_line_interval, r5, 6, 0, 0
        call wait, r6, 100000, 0
)"));
  m.ctx()->textWindow.lFontSize = 24;
  m.ctx()->textWindow.lRubySize = 10;
  m.Run();
  // Interval 6 + font size 24 + a ruby line of 10 + 1 rows gives 41, so the last interval set is
  // the one that counts.
  EXPECT_EQ(m.ctx()->textWindow.mask.lLineHeight, 6 + 24 + 11);
  EXPECT_EQ(m.reg(2), 3);
  EXPECT_EQ(m.reg(3), 0);
  EXPECT_EQ(m.reg(5), 4);
  const AdvTextLayout& layout = AdvTextLayoutGet();
  EXPECT_EQ(layout.charSpace, 5);
  EXPECT_EQ(layout.stepMode, 1);
  EXPECT_EQ(layout.lineInterval, 6);
  EXPECT_TRUE(m.log().has("text_set_line_interval [interval=4 widthOffset=2 heightOffset=1]"));
}

TEST_F(MarkupTest, EngineStateDecidesSkippingAndLinkRecording) {
  ScriptMachine m(Source(".entry start\nstart: end\n"));
  AdvContext* c = m.ctx();
  const KuvHandle sprite = Sprite(64, 64);
  const std::string text = Sjis(u8"<d3>あ</d>");
  int32_t lineUnit = 10;
  AdvMarkupMask mask{&lineUnit, 72};

  // A link is recorded here because entering is allowed and no backlog page is open; the flag
  // stays 1 afterwards.
  c->tips.bEnterAllowed = 1;
  EXPECT_GT(AdvTextRenderMarkup(c, sprite, text.c_str(), nullptr, nullptr, 64, 64, 10, 0, colours_, &mask), 0);
  EXPECT_EQ(c->tips.lNextIndex, 1);
  EXPECT_EQ(c->tips.entries[0].lId, 3);
  EXPECT_EQ(c->tips.bEnterAllowed, 1);

  c->history.bPageOpen = 1;  // the backlog page records nothing, but still clears enter-allowed
  AdvTextRenderMarkup(c, sprite, text.c_str(), nullptr, nullptr, 64, 64, 10, 0, colours_, &mask);
  EXPECT_EQ(c->tips.lNextIndex, 1);
  EXPECT_EQ(c->tips.bEnterAllowed, 0);

  c->sceneSkip = 1;
  // The odd start value shows that a scene skip returns before the pen is written.
  int32_t x = 9;
  EXPECT_EQ(AdvTextRenderMarkup(c, sprite, text.c_str(), &x, nullptr, 64, 64, 10, 0, colours_, &mask), 0);
  EXPECT_EQ(x, 9);
}

TEST_F(MarkupTest, ExpansionReadsTheEngineMemoriesAndName) {
  ScriptMachine m(Source(".entry start\nstart: end\n"));
  AdvContext* c = m.ctx();
  c->userMemory[3] = -12;
  c->systemMemory[1023] = 5;
  // Three bytes are copied without a terminator, so the length field has to bound the name.
  std::memcpy(c->playerName.szName, "Ken", 3);
  c->playerName.lNameLength = 3;
  char out[ADV_TEXT_BUFFER_SIZE];
  AdvTextExpand(c, out, "/n&m[3]&f[1023]&f[1024]");
  // Full-width forms of -12 and 5 follow the name. Index 1023 is still read, while 1024 is out of
  // range and its mark stays as text.
  EXPECT_EQ(std::string(out), "Ken\x81\x7C\x82\x50\x82\x51\x82\x54&f[1024]");
}

}  // namespace
