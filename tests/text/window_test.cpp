// The window commands, the window's save block, get_text and the read marks' bounds.
#include <cstring>
#include <vector>

#include "message_fixture.h"
#include "script/value_stack.h"

namespace message_test {
namespace {

// The width goes up to a multiple of 4, 601 to 604, and the sprite for 604 x 100 measures 1024 x
// 128, the next powers of two. The mask stride may pass the sprite width by at most 8. The button
// group is -1 until one is attached.
TEST_F(MessageTest, TextInitRoundsTheWidthAndSizesTheTextSprite) {
  Program p;
  p.call("text_init", 0, {imm(24), imm(0), imm(0), imm(601), imm(100), imm(0), imm(0), imm(0)});
  p.end();
  Start(p);
  machine_->Run();
  EXPECT_EQ(window().lWidth, 604);
  EXPECT_EQ(KuvSpriteGetWidth(window().lpText->hSprite), 1024);
  EXPECT_EQ(KuvSpriteGetHeight(window().lpText->hSprite), 128);
  EXPECT_EQ(window().lButtonGroup, -1);
  EXPECT_LE(window().mask.lStride, 1024 + 8);
}

// The button group is set to 0 first, so the -1 read afterwards comes from the release and not
// from text_init.
TEST_F(MessageTest, UninitReleasesEverythingAndDetachesTheButtonGroup) {
  Program p;
  Init(p);
  p.call("set_text_mode", 0, {imm(1)});
  p.call("text_set_btn", 0, {imm(0)});
  p.call("text_uninit", 0);
  p.end();
  Start(p);
  machine_->Run();
  EXPECT_EQ(window().bInit, 0);
  EXPECT_EQ(window().lButtonGroup, -1);
  EXPECT_EQ(window().lpPage, nullptr);
  EXPECT_EQ(window().mask.lpAlpha, nullptr);
  EXPECT_EQ(AdvImagePoolAt(6)->hSprite, 0u);
}

// text_h with -2 ends without a click, so both get_text calls run within the three frames. The
// 3000 bytes of text are cut to 2046 in the string variable. The second call has a plain 0 where
// the first had a string variable, and returns 0 instead of 1.
TEST_F(MessageTest, GetTextStaysInsideTheStringVariables) {
  Program p;
  Init(p, 24, 600, 100);
  p.call("text_h", 1, {none(), p.text("nm"), p.text(std::string(3000, 'a')), imm(-2)});
  p.call("get_text", 2, {advasm::strvar(0), advasm::strvar(1), advasm::strvar(2)});
  p.call("get_text", 3, {imm(0), advasm::strvar(1), advasm::strvar(2)});
  p.end();
  Start(p);
  Frame(3);
  EXPECT_EQ(machine_->reg(2), 1);
  EXPECT_EQ(std::string(AdvGetVarString(ctx(), 0)), "nm");
  EXPECT_EQ(std::string(AdvGetVarString(ctx(), 2)).size(), 2046u);
  EXPECT_EQ(machine_->reg(3), 0);
}

// text_w lets the script go on without a click, so text_cat appends to a window text that is
// already long. Together the parts have 6000 bytes; what is kept fills the buffer up to its last
// byte, which holds the terminator.
TEST_F(MessageTest, TextCatStaysInsideTheWindowText) {
  Program p;
  Init(p);
  p.call("text_w", 1, {none(), none(), p.text(std::string(3000, 'a')), imm(-1)});
  p.call("text_cat", 1, {none(), none(), p.text(std::string(3000, 'b')), imm(-1)});
  p.end();
  Start(p);
  Frame(3);
  EXPECT_EQ(std::strlen(window().szText), ADV_TEXT_WINDOW_TEXT_SIZE - 1u);
}

// The timed text draws with its own rectangles and leaves those of the message in place; a
// second one ends the first.
TEST_F(MessageTest, ATimedTextKeepsTheMessagesGlyphRectangles) {
  Program p;
  Init(p);
  p.call("text_w", 1, {none(), none(), p.text(U8(u8"あいう")), imm(-1)});
  for (const char* t : {"timed one", "timed two"})
    p.call("text_time_task_create", 0, {p.text(t), imm(10), imm(10), imm(400), imm(40)});
  p.end();
  Start(p);
  Frame();
  // Three rectangles for the three glyphs of the message. The count must still be 3 a frame later,
  // although each timed text has nine characters and would change it if it drew into the same
  // list.
  ASSERT_EQ(AdvGlyphRectList().size(), 3u);
  Frame();
  EXPECT_EQ(AdvGlyphRectList().size(), 3u);
  EXPECT_NE(window().hTimedTask, 0u);
}

// Read marks are bits, eight to a byte, so the 64 bytes from Start cover texts 0 to 511. Text
// 100000 would lie in byte 12500. Setting it must have no effect and asking for it must give 0.
// Neither command needs a window, so there is no Init here.
TEST_F(MessageTest, ReadMarksOutsideTheTableAreNeitherKeptNorRead) {
  Program p;
  const advasm::Text far = p.text("far", 100000);
  p.call("text_set_read", 0, {far});
  p.call("text_is_read", 4, {far});
  p.end();
  Start(p);
  machine_->Run();
  EXPECT_EQ(machine_->reg(4), 0);
}

// The second call names slot 16, which is past the end: it returns 0 and is logged.
TEST_F(MessageTest, ANameColourMatchesOnlyItsExactName) {
  Program p;
  Init(p);
  p.call("text_set_color", 0, {imm(2), p.text("Ann"), imm(0xFF0000), imm(0x000080)});
  p.call("text_set_color", 7, {imm(16), p.text("Bob"), imm(0), imm(0)});
  p.end();
  Start(p);
  machine_->Run();
  EXPECT_EQ(machine_->reg(7), 0);
  EXPECT_TRUE(machine_->log().has("over : text_set_color 16"));
  // A marker value that no colour slot holds. It shows that "Anne" leaves the colour alone, where
  // a comparison by prefix would have taken the colour of "Ann".
  window().dwColour = 1;
  AdvTextColorByName(ctx(), "Anne");
  EXPECT_EQ(window().dwColour, 1u);
  AdvTextColorByName(ctx(), "Ann");
  EXPECT_EQ(window().dwColour, 0xFF0000u);
  EXPECT_EQ(window().dwEdgeColour, 0x000080u);
}

TEST_F(MessageTest, ModeTwoNeverShowsTheName) {
  Program p;
  Init(p);
  p.call("set_text_mode", 0, {imm(2)});
  p.call("text", 1, {none(), p.text("nm"), p.text("x"), imm(-1)});
  p.end();
  Start(p);
  Frame();
  uint32_t info[92] = {};
  KuvSpriteGetInfo(window().lpName->hSprite, info);
  EXPECT_EQ(info[KUV_INFO_SHOWN], 0u);
  // The text sprite has to be shown at the same moment; otherwise a window that is hidden as a
  // whole would pass the check on the name.
  KuvSpriteGetInfo(window().lpText->hSprite, info);
  EXPECT_EQ(info[KUV_INFO_SHOWN], 1u);
}

TEST_F(MessageTest, TheSaveBlockOfNoWindowIsOneWord) {
  Program p;
  p.end();
  Start(p);
  std::vector<uint8_t> buffer(64);
  uint32_t position = 0;
  // Only the init word is written, and it tells the reader that no window follows.
  AdvTextWindowSave(ctx(), buffer.data(), 64, &position);
  EXPECT_EQ(position, 4u);
}

TEST_F(MessageTest, TheSaveBlockComesBackAndSkipsWhatDoesNotFit) {
  Program p;
  Init(p);
  p.call("text", 1, {none(), p.text("Ann"), p.text(U8(u8"こんにちは")), imm(-1)});
  p.end();
  Start(p);
  Frame();
  std::vector<uint8_t> buffer(20000);
  uint32_t position = 0;
  AdvTextWindowSave(ctx(), buffer.data(), static_cast<uint32_t>(buffer.size()), &position);
  // init, mode, icon mode, 36, page 4132, two transforms, frame and three icons "none", name,
  // text, voice and the read colours.
  EXPECT_EQ(position, 4u + 4 + 4 + 36 + 4132 + 148 * 2 + 4 * 4 + 260 + 4096 + 32 + 12);

  // No frame and no icons are each a lone 0 file operand, as the block's readers take them.
  for (size_t at : {4476u, 4480u, 4484u, 4488u}) {
    int32_t operand = -1;
    std::memcpy(&operand, buffer.data() + at, 4);
    EXPECT_EQ(operand, 0) << "at " << at;
  }

  // Without the release the fields checked below could still be those of the message and not of
  // the block.
  AdvTextWindowRelease(ctx());
  uint32_t read = 0;
  ASSERT_EQ(AdvTextWindowLoad(ctx(), buffer.data(), position, &read), 1);
  EXPECT_EQ(read, position);
  EXPECT_EQ(window().bInit, 1);
  EXPECT_EQ(window().lWidth, 600);
  EXPECT_EQ(window().lFontSize, 24);
  EXPECT_STREQ(window().szName, "Ann");
  EXPECT_EQ(window().szText, Sjis(u8"こんにちは"));
  EXPECT_EQ(window().lpFrame, nullptr);
  EXPECT_EQ(window().dwContent & ADV_TEXT_HAS_NAME, ADV_TEXT_HAS_NAME);
  // The pen is back behind the restored text: five glyphs of 24 pixels, 120 in all.
  EXPECT_EQ(window().lPenX, 24 * 5);

  // A cut block is refused whole.
  AdvTextWindowRelease(ctx());
  read = 0;
  // One byte short is enough: the load returns 0 and leaves no window behind, not even a partly
  // filled one.
  EXPECT_EQ(AdvTextWindowLoad(ctx(), buffer.data(), position - 1, &read), 0);
  EXPECT_EQ(window().bInit, 0);

  uint32_t small = 0;
  // Two bytes cannot hold even the init word, so nothing is written, the position stays at 0 and
  // the log says why.
  AdvTextWindowSave(ctx(), buffer.data(), 2, &small);
  EXPECT_EQ(small, 0u);
  EXPECT_TRUE(machine_->log().has("save buffer over"));
}

// A block laid out by hand at the format's offsets: no frame and no icons are 0 operands.
TEST_F(MessageTest, AHandBuiltSaveBlockWithoutPicturesLoads) {
  Program p;
  p.end();
  Start(p);
  // The vector starts as zeros, so a field not listed below loads as 0, and the strings copied in
  // without a terminator are ended by the bytes after them.
  std::vector<uint8_t> block(8892);
  auto put = [&](size_t at, uint32_t v) { std::memcpy(block.data() + at, &v, 4); };
  auto text = [&](size_t at, const char* s) { std::memcpy(block.data() + at, s, std::strlen(s)); };
  // The table serves twice: it fills the block here and is compared with the written block further
  // down, so a new entry is checked in both directions.
  struct Field {
    size_t at;
    uint32_t value;
  };
  const Field fields[] = {
      {0, 1},       // initialised
      {4, 0},       // mode
      {8, 0},       // icon mode
      {12, 24},     // font size
      {28, 600},    // width
      {32, 100},    // height
      {44, 0xFFFFFFFF},  // no button group
      {4476, 0},    // no frame
      {4480, 0},    // no icons
      {4484, 0},
      {4488, 0},
      {8880, 1},    // read colours on
      {8884, 0x112233},
      {8888, 0x445566},
  };
  for (const Field& f : fields) put(f.at, f.value);
  text(4492, "Ann");  // name, 260 bytes
  text(4752, "hi");   // text, 4096 bytes
  text(8848, "VO01"); // voice, 32 bytes

  uint32_t read = 0;
  ASSERT_EQ(AdvTextWindowLoad(ctx(), block.data(), static_cast<uint32_t>(block.size()), &read), 1);
  EXPECT_EQ(read, block.size());
  EXPECT_EQ(window().lWidth, 600);
  EXPECT_EQ(window().lpFrame, nullptr);
  for (const AdvTextIcon& icon : window().icons) EXPECT_EQ(icon.lpImage, nullptr);
  EXPECT_STREQ(window().szName, "Ann");
  EXPECT_STREQ(window().szText, "hi");
  EXPECT_STREQ(window().szVoice, "VO01");
  // The read colours belong to the window settings and not to the window, so they are looked up
  // there. The edge colour is the last word of the block, at 8888.
  EXPECT_EQ(AdvTextWindowSettingsGet().dwReadEdgeColour, 0x445566u);

  // Written back, the block has the same bytes at those offsets.
  std::vector<uint8_t> again(20000);
  uint32_t written = 0;
  AdvTextWindowSave(ctx(), again.data(), static_cast<uint32_t>(again.size()), &written);
  ASSERT_EQ(written, block.size());
  for (const Field& f : fields) {
    uint32_t v = 0;
    std::memcpy(&v, again.data() + f.at, 4);
    EXPECT_EQ(v, f.value) << "at " << f.at;
  }
  // Covers name, text and voice in one run, 4492 up to 8880, including the bytes after each
  // terminator, so the unused rest of each string has to be written as zeros.
  EXPECT_EQ(std::memcmp(again.data() + 4492, block.data() + 4492, 260 + 4096 + 32), 0);

  // Blocks of earlier builds wrote the "no name" operand for no picture: still none.
  for (size_t at : {4476u, 4480u, 4484u, 4488u}) put(at, 0x0FFFFFFF);
  read = 0;
  // This load goes over the window of the first one, with no release between them.
  ASSERT_EQ(AdvTextWindowLoad(ctx(), block.data(), static_cast<uint32_t>(block.size()), &read), 1);
  EXPECT_EQ(read, block.size());
  EXPECT_EQ(window().lpFrame, nullptr);
  EXPECT_STREQ(window().szVoice, "VO01");
}

}  // namespace
}  // namespace message_test
