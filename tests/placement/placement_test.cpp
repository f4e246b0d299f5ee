// Placement, transform, layer settings and queries of layer images, driven through scripts.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/graphics_fixture.h"
#include "graphics/layer_load.h"
#include "graphics/sprite_load.h"
#include "platform/effect.h"
#include "script/command_table.h"
#include "script/dispatch.h"

namespace placement_test {
namespace {

using advasm::imm;
using advasm::Operand;
using advasm::Program;
using advasm::strvar;

// The interpreter logs this line when a command handler returns 0, so its count tells a refused
// call from one that succeeded but had nothing to do.
constexpr const char* kInternalError = "内部エラー";
// Logged when a layer number or index fails its range check; the offending value follows as "no =
// N".
constexpr const char* kGraphError = "graph error";

// Setting yield makes Run() return to the test with the script still unfinished, and the next
// Run() carries on after the call. Returning 1 keeps the internal-error line out of the log, which
// many tests count.
int Pause(AdvContext* c) {
  c->vm.yield = 1;
  return 1;
}

// "pause": a command slot that no test here uses, borrowed for a plain yield, so that a test can
// change image records between two parts of one script.
class PauseCommand {
 public:
  // Swaps Pause into the handler slot of a named command and remembers the handler that was there.
  // The lookup result is dereferenced at once, so the name must exist in the command table.
  PauseCommand()
      : code_(AdvCommandFindByName("sp_cls_transition")->code), previous_(AdvCommandReplace(code_, Pause)) {}
  // The command table outlives a single test, so without this the borrowed command would keep
  // pausing scripts run by later tests.
  ~PauseCommand() { AdvCommandReplace(code_, previous_); }

 private:
  // Must stay declared before previous_: members are initialised in declaration order, and the
  // initialiser of previous_ uses code_.
  uint32_t code_;
  AdvCommandHandler previous_;
};

// Fixture that runs small assembled scripts against three loaded images and one empty layer.
// Script() builds the program, Start() loads it, and Run() executes it to its end or to the next
// pause; the tests then read layer records, sprite information, registers, temp memory and the
// log. Many tests loop over a case table and expect exact log counts in each pass, which relies on
// Start() giving every script a fresh log and context.
class Placement : public graphics_test::GraphicsTest {
 protected:
  // The slot mode and the effect switch are global settings that some tests change, so their
  // current values are saved here for TearDown to put back.
  void SetUp() override {
    GraphicsTest::SetUp();
    Picture("BG.png", 64, 32, 0xFF102030);
    // The expected positions depend on this size: 20 wide gives the half width of 10 in the slot
    // tests, and 40 high gives the top edge 720 - 40 = 680.
    Picture("CH.png", 20, 40, 0xFFC08040);
    Picture("CH2.png", 10, 10, 0xFF00FF00);
    slot21_ = AdvPosSlot21Mode;
    effects_ = KuvEffectEnableIs();
  }
  // Restores the globals and releases the bank images while the base fixture is still up; the base
  // teardown has to come last.
  void TearDown() override {
    AdvPosSlot21Mode = slot21_;
    KuvEffectEnable(effects_);
    // No layer refers to these records, so they have to be released one by one here.
    for (AdvImage* image : extra_) AdvImageReleaseNow(image);
    GraphicsTest::TearDown();
  }

  // A script that loads BG into layer 3, CH into layer 5 (at 100, 50) and CH2 into layer 7,
  // leaves layer 9 empty, then runs BODY. The first file record is unused (0 means "no file").
  Program Script(const std::function<void(Program&)>& body) {
    Program p;
    p.file("!UNUSED");
    // The second argument of call() is the register that receives the command's result; 0 is
    // passed where the test reads none.
    p.call("sp_set_ex", 0, {p.file("BG"), imm(3), imm(0), imm(0), imm(0)});
    p.call("sp_set_ex", 0, {p.file("CH"), imm(5), imm(100), imm(50), imm(0)});
    p.call("sp_set_ex", 0, {p.file("CH2"), imm(7), imm(0), imm(0), imm(0)});
    // The body comes after the three loads, so its commands already find images on layers 3, 5 and
    // 7.
    body(p);
    p.end();
    return p;
  }
  // Builds, starts and runs BODY's script to its end (or first pause).
  void RunScript(const std::function<void(Program&)>& body) {
    // Tests that must touch the context before the first command, for example to fill a register
    // or a string variable, call Start() and Run() themselves instead of using this helper.
    Start(Script(body));
    machine().Run();
  }
  // Works only while pause_ has the handler replaced. Each use needs one more machine().Run() in
  // the test to execute what follows it.
  static void PauseHere(Program& p) { p.call("sp_cls_transition", 0); }

  // Null for a layer without an image, so tests that expect a load to have worked check it before
  // reading fields.
  AdvImage* Image(int layer) { return ctx()->layers[layer].lpImage; }
  uint32_t Info(int layer, int word) {
    // Zeroed first, so a word that the query does not fill reads as 0 and not as stack garbage.
    // The word argument must be below KUV_INFO_WORDS.
    uint32_t info[KUV_INFO_WORDS] = {};
    KuvSpriteGetInfo(LayerSprite(layer), info);
    return info[word];
  }
  int Logged(const char* text) { return machine().log().count(text); }
  int32_t Temp(int word) { return ctx()->tempMemory[word]; }

  // A live bank image record without a sprite, released at the end of the test.
  uint32_t BankImage(uint32_t bank, uint32_t number) {
    // The image number and the allocation index must describe the same record, or looking the
    // number up would miss it. With 128 numbers to a bank, bank 1 number 2 has index 1 * 128 + 2 =
    // 130; bank 0 number 1 shows up in the log as 0x2000001.
    const int32_t image_no = AdvImageNoMake(bank, number);
    AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_BANK, static_cast<int32_t>(bank * 128 + number));
    // From here on the fixture owns the record and releases it in TearDown; a test must not
    // release it as well.
    extra_.push_back(image);
    return static_cast<uint32_t>(image_no);
  }

  // Built with the fixture object, before SetUp runs, and destroyed after TearDown, so the
  // borrowed command pauses for the whole of a test.
  PauseCommand pause_;
  int32_t slot21_ = 0;
  int32_t effects_ = 1;
  std::vector<AdvImage*> extra_;
};

// ---- layer and index checks ---------------------------------------------------------------

struct BadArgumentCase {
  const char* command;
  std::vector<int64_t> args;
  const char* number;  // the value in the graph error line
};

// Each case must log the graph error with the refused value, return 0, and leave the result
// register alone.
TEST_F(Placement, OutOfRangeLayersAndIndexesAreRefusedWithTheGraphError) {
  // The values sit at or past the edges of the accepted ranges: layers 0 to 127, child slots 0 to
  // 7, aspect types 0 to 4, string variables up to 15 and temp words up to 4095. sp_get_rect
  // stores four words, so 4093 is refused because its last word would be 4096. For set_filter and
  // sp_get_pos, -1 has a meaning of its own, which is why -2 is the refused value there.
  const BadArgumentCase cases[] = {
      {"sp_set_pos", {128, 1}, "no = 128"},
      {"sp_set_pos", {-1, 1}, "no = -1"},
      {"sp_set_center", {200, 0, 0}, "no = 200"},
      {"set_filter", {-2, 1}, "no = -2"},
      {"sp_set_pos_ex", {128, 0, 0, 0}, "no = 128"},
      {"sp_set_rect_pos", {-5, 0, 0}, "no = -5"},
      {"sp_set_render_mode", {128, 1}, "no = 128"},
      {"sp_set_rect", {999, 0, 0, 1, 1}, "no = 999"},
      {"sp_set_value", {128, 4}, "no = 128"},
      {"sp_set_shake", {-1, 0, 4, 100}, "no = -1"},
      {"sp_lock", {128}, "no = 128"},
      {"sp_unlock", {-1}, "no = -1"},
      {"sp_set_child", {128, 5, 0, 0, 0}, "no = 128"},
      {"sp_set_child", {3, 128, 0, 0, 0}, "no = 128"},
      {"sp_set_child", {3, 5, 0, 0, 8}, "no = 8"},
      {"sp_set_child", {3, 5, 0, 0, -1}, "no = -1"},
      {"set_aspect_position_type", {5, 5}, "no = 5"},
      {"set_aspect_position_type", {5, -1}, "no = -1"},
      {"sp_set_info88", {128, 1}, "no = 128"},
      {"sp_set_info89", {-1, 1, 2}, "no = -1"},
      {"sp_set_info91", {130, 1}, "no = 130"},
      {"target_render_list_add", {128}, "no = 128"},
      {"sp_set_scale_xy", {128, 100, 100}, "no = 128"},
      {"sp_get_value", {128}, "no = 128"},
      {"is_sp", {-2}, "no = -2"},
      {"sp_get_show", {-1}, "no = -1"},
      {"sp_get_pixel", {128, 0, 0}, "no = 128"},
      {"get_filename", {5, 0x10000000 | 16}, "no = 16"},
      {"sp_get_pos", {5, 0, 4096, -1}, "no = 4096"},
      {"sp_get_pos", {5, -2, 0, 0}, "no = -2"},
      {"sp_get_rect", {5, 4093}, "no = 4093"},
      {"sp_get_rect", {5, -1}, "no = -1"},
  };
  for (const BadArgumentCase& test : cases) {
    SCOPED_TRACE(std::string(test.command) + " " + test.number);
    std::vector<Operand> args;
    for (int64_t v : test.args) args.push_back(imm(v));
    RunScript([&](Program& p) {
      // 77 is a marker that none of the commands would produce here; finding it afterwards proves
      // that a refused command did not store a result.
      p.mov(advasm::reg(1), imm(77));
      p.call(test.command, 1, std::span<const Operand>(args));
    });
    EXPECT_EQ(Logged(kGraphError), 1);
    EXPECT_TRUE(machine().log().has(test.number));
    EXPECT_EQ(Logged(kInternalError), 1);  // the command returned 0
    EXPECT_EQ(machine().reg(1), 77);       // and wrote no result
  }
}

// The range checks must come before the first store. Words 10 and 11 are valid targets, yet the
// bad 4096 between them has to stop all three writes; layer 5 was loaded at x = 100, so an early
// store would show in word 10. In the same way a rectangle at 4093 must not fill the three words
// that still fit.
TEST_F(Placement, RefusedWordIndexesWriteNothing) {
  RunScript([](Program& p) {
    p.call("sp_get_pos", 0, {imm(5), imm(10), imm(4096), imm(11)});
    p.call("sp_get_rect", 0, {imm(5), imm(4093)});
  });
  EXPECT_EQ(Temp(10), 0);
  EXPECT_EQ(Temp(11), 0);
  EXPECT_EQ(Temp(4093), 0);
  EXPECT_EQ(Temp(4095), 0);
}

// ---- commands on layers without an image --------------------------------------------------

struct MissingCase {
  const char* command;
  std::vector<int64_t> args;
  // The layer number is valid in these cases, so a refusal shows only as the internal-error line,
  // without a graph error.
  bool refused;  // returns 0 (the interpreter's internal-error line)
};

// A valid but empty layer is not a range error. Many commands quietly succeed on it while others
// return 0, and scripts see that difference, so the table fixes it for each command.
TEST_F(Placement, CommandsOnAnEmptyLayerDoNothing) {
  // sp_set_child appears twice, once with the parent missing and once with the child missing.
  // sp_set_offset is also given 0x03000000, an image number that refers to no image.
  const MissingCase cases[] = {
      {"sp_set_pos", {9, 3}, false},
      {"sp_set_alpha", {9, 10}, false},
      {"sp_set_center", {9, 1, 1}, false},
      {"sp_set_pos_ex", {9, 1, 2, 3}, false},
      {"sp_set_rect_pos", {9, 1, 1}, false},
      {"sp_set_render_mode", {9, 1}, false},
      {"sp_set_scale", {9, 50}, false},
      {"sp_set_rotate", {9, 1, 2, 3}, false},
      {"sp_set_rect", {9, 1, 2, 3, 4}, false},
      {"sp_set_pos_move", {9, 1, 2, 3}, false},
      {"sp_set_color", {9, 0x123456}, false},
      {"sp_lock", {9}, false},
      {"sp_unlock", {9}, false},
      {"sp_set_child", {9, 5, 0, 0, 0}, false},
      {"sp_set_child", {5, 9, 0, 0, 0}, false},
      {"set_aspect_position_type", {9, 1}, false},
      {"sp_set_scale_xy", {9, 50, 50}, false},
      {"sp_set_offset", {9, 1, 1}, true},
      {"sp_set_offset", {0x03000000, 1, 1}, true},
      {"sp_set_info88", {9, 1}, true},
      {"sp_set_info89", {9, 1, 1}, true},
      {"sp_set_info91", {9, 1}, true},
      {"target_render_list_add", {9}, true},
      {"sp_get_pos", {9, 10, 11, 12}, false},
      {"sp_get_rect", {9, 10}, true},
  };
  for (const MissingCase& test : cases) {
    SCOPED_TRACE(test.command);
    std::vector<Operand> args;
    for (int64_t v : test.args) args.push_back(imm(v));
    RunScript([&](Program& p) { p.call(test.command, 0, std::span<const Operand>(args)); });
    EXPECT_EQ(Logged(kInternalError), test.refused ? 1 : 0);
    EXPECT_EQ(Logged(kGraphError), 0);
    EXPECT_EQ(Image(9), nullptr);
    EXPECT_EQ(ctx()->layers[9].dwFlags, 0u);
    // Covers the case where layer 5 exists but its child on layer 9 does not: the parent's slot
    // must not be filled before the child has been checked.
    EXPECT_EQ(ctx()->layers[5].slots[0].dwType, 0u);
    // Word 10 is the target of both sp_get_pos and sp_get_rect in the table; neither may store
    // anything without an image.
    EXPECT_EQ(Temp(10), 0);
    // No trace of an action on layer 9.
    EXPECT_FALSE(machine().log().has(std::string(test.command) + " 9"));
    // Some commands trace with two spaces after their name and others with one, so both spellings
    // have to be ruled out.
    EXPECT_FALSE(machine().log().has(std::string(test.command) + "  9"));
  }
}

struct MissingQueryCase {
  const char* command;
  std::vector<int64_t> args;
  // Value expected in the result register: -1 or 0 depending on the query, and never the marker
  // 77, since every query here stores a result.
  int32_t result;
  const char* line;  // the "not image" line, or null for none
};

// Unlike the refused calls above, a query that finds no image still succeeds: it stores a fixed
// result and, for some commands, logs a "not image" line.
TEST_F(Placement, QueriesOfAMissingImage) {
  // get_filename tells two cases apart: an image number without a record gives -1 and a log line,
  // while an empty layer gives 0 silently. Its line prints the number in decimal, so 0x03000001
  // appears as 50331649.
  const MissingQueryCase cases[] = {
      {"get_filename", {0x03000001, 0x10000000}, -1, "not image : get_filename 50331649"},
      {"get_filename", {9, 0x10000000}, 0, nullptr},
      {"sp_get_color", {9}, -1, "not image : sp_get_color 9"},
      {"sp_get_alpha", {9}, -1, "not image : sp_get_alpha 9"},
      {"sp_get_rotate", {9, 0}, -1, "not image : sp_get_rotate 9"},
      {"sp_get_info9", {9}, -1, nullptr},
      {"sp_get_info10", {9}, -1, nullptr},
      {"sp_get_scale", {9}, -1, "not image : sp_get_scale 9"},
      {"sp_get_scale_x", {9}, -1, "not image : sp_get_scale_x 9"},
      {"sp_get_scale_y", {0x02F00000}, -1, "not image : sp_get_scale_y"},
      {"sp_get_show", {9}, 0, nullptr},
      {"is_sp", {9}, 0, nullptr},
  };
  for (const MissingQueryCase& test : cases) {
    SCOPED_TRACE(test.command);
    std::vector<Operand> args;
    for (int64_t v : test.args) args.push_back(imm(v));
    Start(Script([&](Program& p) {
      p.mov(advasm::reg(1), imm(77));
      p.call(test.command, 1, std::span<const Operand>(args));
    }));
    // Written between Start() and Run(), so that the context is the one the script uses and the
    // text is there before get_filename runs. A failed query must not overwrite it.
    std::strcpy(ctx()->stringVariables[0], "kept");
    machine().Run();
    EXPECT_STREQ(ctx()->stringVariables[0], "kept");
    EXPECT_EQ(machine().reg(1), test.result);
    if (test.line) {
      EXPECT_EQ(Logged(test.line), 1);
    }
    // Counts the common prefix, so an extra or differently worded line from a case that expects
    // none is caught as well.
    EXPECT_EQ(Logged("not image"), test.line ? 1 : 0);
    EXPECT_EQ(Logged(kInternalError), 0);
  }
}

// ---- placement ----------------------------------------------------------------------------

struct SlotCase {
  // Selects the layout: false for nine columns 160 apart, true for twenty-one columns 64 apart.
  bool columns21;
  int32_t slot;
  int32_t x;  // for a sprite 20 wide on a screen 1280 wide
};

// A slot centres the sprite on its column. With nine columns, slot 5 gives (5 - 1) * 160 - 10 =
// 630; with twenty-one, slot 10 gives 10 * 64 - 10 = 630. Slots below the first column put the
// sprite just off the left edge at -20, its own width, and slots past the last put it at 1280,
// just off the right edge.
TEST_F(Placement, PositionSlotsPlaceTheBottomEdgeOnTheScreenBottom) {
  const SlotCase cases[] = {
      {false, -3, -20}, {false, 0, -20}, {false, 1, -10}, {false, 5, 4 * 160 - 10},
      {false, 9, 8 * 160 - 10}, {false, 10, 1280}, {false, 15, 1280},
      {true, -1, -20}, {true, 0, -10}, {true, 10, 10 * 64 - 10}, {true, 20, 20 * 64 - 10},
      {true, 21, 1280},
  };
  for (const SlotCase& test : cases) {
    SCOPED_TRACE(testing::Message() << test.columns21 << " slot " << test.slot);
    Start(Script([&](Program& p) { p.call("sp_set_pos", 0, {imm(5), imm(test.slot)}); }));
    // Set after Start() and before Run(), so the wanted layout is in force when sp_set_pos
    // executes. TearDown restores the previous one.
    AdvPosSlot21Mode = test.columns21 ? 1 : 0;
    machine().Run();
    const AdvImage* image = Image(5);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->t.pos[0], test.x);
    EXPECT_EQ(image->t.pos[1], 720 - 40);
    // The record holds each position as an integer and as a float; a command that updated only one
    // of them would leave the two disagreeing.
    EXPECT_EQ(image->t.fpos[0], static_cast<float>(test.x));
    EXPECT_EQ(image->t.fpos[1], 680.0f);
    EXPECT_EQ(image->t.pos[2], 0);
    EXPECT_TRUE(machine().log().has("sp_set_pos 5, " + std::to_string(test.slot)));
  }
}

// sp_set_pos_ex sets the position, sp_set_pos_move adds to it, and sp_set_offset fills a separate
// offset. x becomes 10 - 3 = 7 and y 20 + 4 = 24, while the offset of 100, 200 shows only in the
// composed position that sp_get_pos reports.
TEST_F(Placement, PositionOffsetMoveAndComposedPosition) {
  RunScript([](Program& p) {
    p.call("sp_set_pos_ex", 0, {imm(5), imm(10), imm(20), imm(30)});
    p.call("sp_set_pos_move", 0, {imm(5), imm(-3), imm(4), imm(0)});
    p.call("sp_set_offset", 0, {imm(5), imm(100), imm(200)});
    PauseHere(p);
    // A target of -1 skips that component, so this call may store y in word 10 and nothing else.
    p.call("sp_get_pos", 0, {imm(5), imm(-1), imm(10), imm(-1)});
    p.call("sp_get_pos", 0, {imm(5), imm(20), imm(21), imm(22)});
  });
  AdvImage* image = Image(5);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->t.pos[0], 7);
  EXPECT_EQ(image->t.pos[1], 24);
  EXPECT_EQ(image->t.pos[2], 30);
  EXPECT_EQ(image->t.fpos[0], 7.0f);
  EXPECT_EQ(image->t.fpos[1], 24.0f);
  EXPECT_EQ(image->t.fpos[2], 30.0f);
  EXPECT_EQ(image->t.posOffset[0], 100);
  EXPECT_EQ(image->t.fposOffset[1], 200.0f);
  EXPECT_TRUE(machine().log().has("sp_set_pos_ex 5, 10, 20, 30"));
  EXPECT_TRUE(machine().log().has("sp_set_pos_move  5, -3, 4, 0"));
  // The composed position adds the frame's deltas and the action and animation blocks.
  image->frame.posA[0] = 1;
  image->frame.posB[1] = 2;
  image->action.x = 1000;
  image->anime.z = 5;
  // Fills word 10 and both its neighbours, so that a component which should have been skipped
  // shows as a lost -7.
  std::fill(ctx()->tempMemory + 9, ctx()->tempMemory + 12, -7);
  machine().Run();
  EXPECT_EQ(Temp(9), -7);
  EXPECT_EQ(Temp(10), 24 + 200 + 2);
  EXPECT_EQ(Temp(11), -7);
  // Base 7, offset 100, frame delta 1 and action 1000 add up to 1108.
  EXPECT_EQ(Temp(20), 7 + 100 + 1 + 1000);
  EXPECT_EQ(Temp(21), 226);
  // z is the base 30 plus 5 from the animation block.
  EXPECT_EQ(Temp(22), 35);
}

// Signed overflow is undefined in C++, so the commands need wrapping arithmetic. INT32_MAX + 1 is
// stored as INT32_MIN, and the query then adds the offset -1 and wraps back to INT32_MAX.
TEST_F(Placement, PositionSumsWrapInsteadOfOverflowing) {
  RunScript([](Program& p) {
    p.call("sp_set_pos_ex", 0, {imm(5), imm(INT32_MAX), imm(0), imm(0)});
    p.call("sp_set_pos_move", 0, {imm(5), imm(1), imm(0), imm(0)});
    p.call("sp_set_offset", 0, {imm(5), imm(-1), imm(0)});
    p.call("sp_get_pos", 0, {imm(5), imm(0), imm(-1), imm(-1)});
  });
  EXPECT_EQ(Image(5)->t.pos[0], INT32_MIN);
  EXPECT_EQ(Temp(0), INT32_MAX);
}

TEST_F(Placement, RectanglesCentreRenderModeAndAspectType) {
  RunScript([](Program& p) {
    p.call("sp_set_rect", 0, {imm(3), imm(1), imm(2), imm(30), imm(20)});
    p.call("sp_set_rect_pos", 0, {imm(5), imm(0), imm(0)});
    // 4092 is the highest start that fits, filling words 4092 to 4095; one higher is refused in
    // the bad-argument table.
    p.call("sp_get_rect", 0, {imm(5), imm(4092)});
    p.call("sp_set_center", 0, {imm(5), imm(4), imm(-6)});
    p.call("sp_set_render_mode", 0, {imm(5), imm(1)});
    // The largest int32 value must be accepted without a refusal, as the internal-error count
    // below confirms.
    p.call("sp_set_render_mode", 0, {imm(7), imm(INT32_MAX)});
    p.call("set_aspect_position_type", 0, {imm(5), imm(4)});
  });
  const AdvImage* bg = Image(3);
  EXPECT_EQ(bg->t.bRect, 1);
  EXPECT_EQ(bg->t.rect[0], 1);
  EXPECT_EQ(bg->t.rect[3], 20);
  EXPECT_TRUE(machine().log().has("sp_set_rect  3, 1, 2, 30, 20"));
  const AdvImage* ch = Image(5);
  int32_t rect[4] = {};
  // The sprite's own rectangle is the reference: the copy in the image record and the four temp
  // words must both equal it.
  KuvSpriteGetRect(LayerSprite(5), rect);
  EXPECT_EQ(ch->t.bRect, 1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(ch->t.rect[i], rect[i]);
    EXPECT_EQ(Temp(4092 + i), rect[i]);
  }
  EXPECT_TRUE(machine().log().has("sp_get_rect  5, 4092 => " + std::to_string(rect[0])));
  EXPECT_EQ(static_cast<int32_t>(Info(5, KUV_INFO_CENTER_X)), 4);
  EXPECT_EQ(static_cast<int32_t>(Info(5, KUV_INFO_CENTER_Y)), -6);
  // The sprite reports 2 for the script's mode 1, so the two numberings must not be mixed up.
  EXPECT_EQ(Info(5, KUV_INFO_RENDER_MODE), 2u);
  EXPECT_EQ(Logged(kInternalError), 0);
  EXPECT_EQ(ch->t.lAspectType, 4);
  // This command traces the full image number, layer base plus 5, and not the bare layer number.
  EXPECT_TRUE(machine().log().has("set_aspect_position_type " + std::to_string(ADV_IMAGE_LAYER_BASE + 5) + ", 4"));
}

// ---- colour, scale, rotation --------------------------------------------------------------

TEST_F(Placement, ColourAndAlphaKeepEachOthersBytes) {
  // The bank image is created after Start(), so its number reaches the script through register 9,
  // which is read only when the command runs.
  uint32_t bank = 0;
  Start(Script([](Program& p) {
    p.call("sp_set_alpha", 0, {imm(5), imm(0x80)});
    p.call("sp_set_color", 0, {imm(5), imm(0x123456)});
    p.call("sp_get_color", 1, {imm(5)});
    p.call("sp_get_alpha", 2, {imm(5)});
    p.call("sp_set_alpha", 0, {imm(7), imm(0x7E)});
    p.call("sp_set_color", 0, {imm(7), imm(0x010000FF)});  // top byte ORed into the alpha
    p.call("sp_set_alpha", 0, {imm(12), imm(0x10)});  // no image on 12: nothing
    p.call("sp_set_alpha", 0, {advasm::reg(9), imm(64)});
  }));
  bank = BankImage(0, 1);
  ctx()->registers[9] = static_cast<int32_t>(bank);
  machine().Run();
  // sp_set_alpha owns the top byte and sp_set_color the lower three, so 0x80 and 0x123456 combine
  // to 0x80123456.
  EXPECT_EQ(Image(5)->t.dwColour, 0x80123456u);
  EXPECT_EQ(machine().reg(1), 0x123456);
  EXPECT_EQ(machine().reg(2), 0x80);
  // The colour 0x010000FF carries a top byte of 0x01, which is ORed into the alpha: 0x7E | 0x01 =
  // 0x7F. The lower bytes are replaced outright.
  EXPECT_EQ(Image(7)->t.dwColour, 0x7F0000FFu);
  EXPECT_TRUE(machine().log().has("sp_set_alpha  5, 128"));
  EXPECT_TRUE(machine().log().has("sp_set_color  5, 0x00123456"));
  EXPECT_TRUE(machine().log().has("[0x00123456]sp_get_color 5"));
  EXPECT_TRUE(machine().log().has("sp_get_alpha 5, 128"));
  EXPECT_FALSE(machine().log().has("sp_set_alpha  12"));
  EXPECT_TRUE(machine().log().has("sp_set_alpha  0x2000001, 64"));
  // 64 is 0x40, and the colour bytes of the fresh record are still 0xFFFFFF.
  EXPECT_EQ(AdvImageFromNumber(bank)->t.dwColour, 0x40FFFFFFu);
}

// Element 0 of colourOffset belongs to the alpha. Both commands reset it, sp_set_color too, while
// the offsets of the colour bytes must survive.
TEST_F(Placement, AlphaAndColourClearTheAlphaOffset) {
  Start(Script([](Program& p) {
    PauseHere(p);
    p.call("sp_set_alpha", 0, {imm(5), imm(1)});
    p.call("sp_set_color", 0, {imm(7), imm(1)});
  }));
  machine().Run();
  Image(5)->t.colourOffset[0] = -4;
  Image(5)->t.colourOffset[1] = -5;
  Image(7)->t.colourOffset[0] = -4;
  machine().Run();
  EXPECT_EQ(Image(5)->t.colourOffset[0], 0);
  EXPECT_EQ(Image(5)->t.colourOffset[1], -5);
  EXPECT_EQ(Image(7)->t.colourOffset[0], 0);
}

struct ScaleCase {
  const char* command;
  std::vector<int64_t> args;
  float action;  // the action block's scale, shared by both axes
  int32_t x, y;  // sp_get_scale_x / sp_get_scale_y
};

// Scales are stored as fractions and read back as whole percent. The query adds the action scale
// and 0.005 before multiplying and truncating: 33 gives 0.335, then 33.5, then 33, while -50 gives
// -0.495, then -49.5, then -49. Without the small addition, rounding error in the float could turn
// a percent value into the one below it.
TEST_F(Placement, ScalesAndTheirPercentQueries) {
  const ScaleCase cases[] = {
      {"sp_set_scale", {5, 100}, 0.0f, 100, 100},
      {"sp_set_scale", {5, 33}, 0.0f, 33, 33},
      {"sp_set_scale", {5, 0}, 0.0f, 0, 0},
      {"sp_set_scale", {5, -50}, 0.0f, -49, -49},  // truncation toward zero after the + 0.005
      {"sp_set_scale_xy", {5, 150, 250}, 0.0f, 150, 250},
      {"sp_set_scale_xy", {5, 150, 250}, 0.1f, 160, 260},
  };
  for (const ScaleCase& test : cases) {
    SCOPED_TRACE(testing::Message() << test.command << " " << test.args[1] << " action " << test.action);
    std::vector<Operand> args;
    for (int64_t v : test.args) args.push_back(imm(v));
    RunScript([&](Program& p) {
      p.call(test.command, 0, std::span<const Operand>(args));
      PauseHere(p);
      p.call("sp_get_scale", 1, {imm(5)});
      p.call("sp_get_scale_x", 2, {imm(5)});
      p.call("sp_get_scale_y", 3, {imm(5)});
    });
    AdvImage* image = Image(5);
    EXPECT_EQ(image->t.scale[0], static_cast<float>(test.args[1]) / 100.0f);
    // Setting a scale also leaves the offset, which a child link would fill, at zero.
    EXPECT_EQ(image->t.scaleOffset[0], 0.0f);
    EXPECT_EQ(image->t.scaleOffset[1], 0.0f);
    // Written at the pause, so that the scale command has already run and only the queries see it.
    // 0.1 adds ten percent to both axes: 150 reads as 160 and 250 as 260.
    image->action.scale = test.action;
    machine().Run();
    EXPECT_EQ(machine().reg(1), test.x);
    EXPECT_EQ(machine().reg(2), test.x);
    EXPECT_EQ(machine().reg(3), test.y);
  }
}

// Converting a float that is out of range or not a number to an integer is undefined in C++. The
// query therefore has to clamp 1e30 to INT32_MAX and turn NaN into 0.
TEST_F(Placement, ScaleQueryOfAHugeOrBrokenScaleStaysInRange) {
  RunScript([](Program& p) {
    PauseHere(p);
    p.call("sp_get_scale_x", 1, {imm(5)});
    p.call("sp_get_scale_y", 2, {imm(5)});
  });
  Image(5)->t.scale[0] = 1e30f;
  Image(5)->t.scale[1] = std::nanf("");
  machine().Run();
  EXPECT_EQ(machine().reg(1), INT32_MAX);
  EXPECT_EQ(machine().reg(2), 0);
}

// A queried angle is the set value plus its offset, here 10 + 5 = 15. Values are not reduced to
// one turn, so 370 is stored and reported as 370.
TEST_F(Placement, RotationSetAndQueriedPerAxis) {
  RunScript([](Program& p) {
    p.call("sp_set_rotate", 0, {imm(5), imm(10), imm(-20), imm(370)});
    PauseHere(p);
    p.call("sp_get_rotate", 1, {imm(5), imm(0)});
    p.call("sp_get_rotate", 2, {imm(5), imm(1)});
    p.call("sp_get_rotate", 3, {imm(5), imm(2)});
    p.call("sp_get_rotate", 4, {imm(5), imm(5)});
    // Axis -1 shows that the 5 returned for an unknown axis is the image number: with axis 5 alone
    // it could as well be the axis echoed back.
    p.call("sp_get_rotate", 5, {imm(5), imm(-1)});
  });
  AdvImage* image = Image(5);
  EXPECT_EQ(image->t.rotation[2], 370);
  EXPECT_EQ(image->t.frotation[1], -20.0f);
  EXPECT_TRUE(machine().log().has("sp_set_rotate  5, 10, -20, 370"));
  image->t.rotationOffset[0] = 5;
  image->frame.rotationA[0] = 1000;  // not part of the queried rotation
  machine().Run();
  EXPECT_EQ(machine().reg(1), 15);
  EXPECT_EQ(machine().reg(2), -20);
  EXPECT_EQ(machine().reg(3), 370);
  EXPECT_EQ(machine().reg(4), 5);  // another axis gives the image number
  EXPECT_EQ(machine().reg(5), 5);
  EXPECT_TRUE(machine().log().has("sp_get_rotate [x] 5, 15"));
  EXPECT_TRUE(machine().log().has("sp_get_rotate [z] 5, 370"));
  // The trace with the axis letter appears for the three real axes only, so the two unknown ones
  // add no line.
  EXPECT_EQ(Logged("sp_get_rotate ["), 3);
}

// The offsets are filled at the pause and must be zero after the next sp_set_rotate, in the
// integer and the float copies alike, or the image would turn by more than the script asked for.
TEST_F(Placement, RotationClearsItsOffsets) {
  RunScript([](Program& p) {
    PauseHere(p);
    p.call("sp_set_rotate", 0, {imm(5), imm(1), imm(2), imm(3)});
  });
  for (int axis = 0; axis < 3; ++axis) {
    Image(5)->t.rotationOffset[axis] = 9;
    Image(5)->t.frotationOffset[axis] = 9.0f;
  }
  machine().Run();
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_EQ(Image(5)->t.rotationOffset[axis], 0);
    EXPECT_EQ(Image(5)->t.frotationOffset[axis], 0.0f);
  }
}

// ---- priority -----------------------------------------------------------------------------

struct PriorityCase {
  // Arguments of successive set_priority calls in one script, applied to a base that starts at 0.
  std::vector<int32_t> steps;
  int32_t base;  // afterwards
  int refused;
};

// -37 * 134 = -4958 is still accepted, but -38 * 134 = -5092 is past the front limit. A refused
// step leaves the base where it was, so -37 followed by -1 stays at -4958. Steps in range
// accumulate: 2 and then -3 give 268 - 402 = -134. The product must be checked without overflowing
// int32.
TEST_F(Placement, PriorityBaseMovesBy134UntilTheFrontLimit) {
  const PriorityCase cases[] = {
      {{-37}, -4958, 0},
      {{-38}, 0, 1},
      {{-37, -1}, -4958, 1},
      {{2, -3}, -134, 0},
      {{INT32_MAX}, 0, 1},  // past the int32 range
      {{INT32_MIN}, 0, 1},
  };
  for (const PriorityCase& test : cases) {
    SCOPED_TRACE(testing::Message() << test.steps[0]);
    RunScript([&](Program& p) {
      for (int32_t s : test.steps) p.call("set_priority", 0, {imm(s)});
      p.call("get_priority", 1);
    });
    EXPECT_EQ(ctx()->priorityBase, test.base);
    EXPECT_EQ(machine().reg(1), test.base);
    EXPECT_EQ(Logged(kInternalError), test.refused);
    // The trace is written even for a step that is then refused.
    EXPECT_TRUE(machine().log().has("set_priority " + std::to_string(test.steps[0])));
  }
}

// A step past the front limit leaves this line of its own in addition to the internal-error line.
TEST_F(Placement, FrontLimitLineIsLogged) {
  RunScript([](Program& p) { p.call("set_priority", 0, {imm(-38)}); });
  EXPECT_TRUE(machine().log().has("set_priorityで一番手前に設定されています"));
}

// ---- filters, lock, user word -------------------------------------------------------------

struct FilterCase {
  int32_t index;
  // Option word expected on the sprite; 0 means that the index selects no filter.
  uint32_t option;
};

// Low indexes map to themselves, 5 to 12 to values with higher bits added, and 13 to all bits set.
// Index 0, negative indexes and 14 give no filter and leave no flag bit.
TEST_F(Placement, FilterOptionsByIndex) {
  const FilterCase cases[] = {
      {0, 0},      {1, 1},      {4, 4},      {5, 0x105},      {8, 0x405}, {12, 0x805},
      {13, 0xFFFFFFFF}, {14, 0}, {-3, 0}, {INT32_MIN, 0},
  };
  for (const FilterCase& test : cases) {
    SCOPED_TRACE(test.index);
    RunScript([&](Program& p) {
      p.call("set_filter", 0, {imm(5), imm(test.index)});
    });
    EXPECT_EQ(Info(5, KUV_INFO_OPTION), test.option);
    // The shift is evaluated only for an index that has a filter, so the negative indexes,
    // INT32_MIN among them, are never used as shift counts.
    EXPECT_EQ(ctx()->layers[5].dwFlags, test.option ? 1u << test.index : 0u);
    EXPECT_TRUE(machine().log().has("set_filter  5, " + std::to_string(test.index)));
  }
}

// Filter bits share dwFlags with the lock, shake and slot bits. Layer -1 addresses every layer
// that has an image: setting a filter there adds its bit to earlier filter bits, and filter 0
// clears the filter bits while keeping the others.
TEST_F(Placement, FilterOfEveryLayerKeepsTheOtherFlagBits) {
  RunScript([](Program& p) {
    p.call("set_filter", 0, {imm(3), imm(6)});
    p.call("set_filter", 0, {imm(5), imm(13)});
    p.call("sp_lock", 0, {imm(3)});
    // Time -1 asks for an endless shake, which starts whether effects are switched on or off, so
    // this test need not set the switch.
    p.call("sp_set_shake", 0, {imm(5), imm(0), imm(3), imm(-1)});
    p.call("sp_set_child", 0, {imm(7), imm(5), imm(0), imm(0), imm(1)});
    p.call("set_filter", 0, {imm(-1), imm(2)});
    PauseHere(p);
    p.call("set_filter", 0, {imm(-1), imm(0)});
  });
  EXPECT_EQ(ctx()->layers[3].dwFlags, ADV_LAYER_LOCKED | 1u << 6 | 1u << 2);
  EXPECT_EQ(ctx()->layers[5].dwFlags, ADV_LAYER_SHAKE | 1u << 13 | 1u << 2);
  EXPECT_EQ(ctx()->layers[7].dwFlags, ADV_LAYER_HAS_SLOTS | 1u << 2);
  EXPECT_EQ(ctx()->layers[9].dwFlags, 0u);  // no image: left alone
  EXPECT_EQ(Info(7, KUV_INFO_OPTION), 2u);
  // Index 14 sets no flag through set_filter, so the bit has to be put in by hand to show that
  // clearing covers it.
  ctx()->layers[3].dwFlags |= 0x4000;  // bit 14 is a filter bit as well
  machine().Run();
  EXPECT_EQ(ctx()->layers[3].dwFlags, ADV_LAYER_LOCKED);
  EXPECT_EQ(ctx()->layers[5].dwFlags, ADV_LAYER_SHAKE);
  EXPECT_EQ(ctx()->layers[7].dwFlags, ADV_LAYER_HAS_SLOTS);
  EXPECT_EQ(Info(3, KUV_INFO_OPTION), 0u);
}

// Locking sets a bit in the layer and unlocking removes it. On the empty layer 9 neither the bit
// nor the trace appears.
TEST_F(Placement, LockAndUnlockTraceOnlyWithAnImage) {
  RunScript([](Program& p) {
    p.call("sp_lock", 0, {imm(5)});
    p.call("sp_lock", 0, {imm(3)});
    p.call("sp_unlock", 0, {imm(3)});
    p.call("sp_lock", 0, {imm(9)});
  });
  EXPECT_EQ(ctx()->layers[5].dwFlags, ADV_LAYER_LOCKED);
  EXPECT_EQ(ctx()->layers[3].dwFlags, 0u);
  EXPECT_TRUE(machine().log().has("sp_lock 5"));
  EXPECT_TRUE(machine().log().has("sp_unlock 3"));
  EXPECT_FALSE(machine().log().has("sp_lock 9"));
}

// The value is kept in the layer itself, not in an image record, so an empty layer can hold it.
// 127 is the last valid layer and reads as 0 when nothing was stored.
TEST_F(Placement, UserWordNeedsNoImage) {
  RunScript([](Program& p) {
    p.call("sp_set_value", 0, {imm(9), imm(-12345)});
    p.call("sp_get_value", 1, {imm(9)});
    p.call("sp_get_value", 2, {imm(127)});
  });
  EXPECT_EQ(ctx()->layers[9].lUserValue, -12345);
  EXPECT_EQ(machine().reg(1), -12345);
  EXPECT_EQ(machine().reg(2), 0);
}

// The command must take its two arguments off the stack even though it does nothing with them. The
// second command and the depth of 0 show that the stack stayed balanced.
TEST_F(Placement, NopPopsItsTwoValues) {
  RunScript([](Program& p) {
    p.call("sp_nop", 0, {imm(1), imm(2)});
    p.call("get_priority", 1);
  });
  EXPECT_EQ(ctx()->stackDepth, 0);
  EXPECT_FALSE(machine().log().has("not stack"));
  EXPECT_EQ(Logged(kInternalError), 0);
}

// ---- shake --------------------------------------------------------------------------------

struct ShakeCase {
  bool effects;
  int32_t axis, amplitude, time;
  bool starts;
  // Amplitude found in the layer afterwards: at least 1 for a shake that started, 0 for one that
  // did not.
  int32_t stored_amplitude;
};

// A positive time is an effect and needs effects to be on, while -1 runs without end and ignores
// the switch. A shake that does not start must leave every shake field at 0, though the call is
// still traced.
TEST_F(Placement, ShakeStartsUnlessATimedShakeIsNotWanted) {
  const ShakeCase cases[] = {
      {true, 1, 5, 500, true, 5},
      {true, 2, 0, 500, true, 1},    // amplitude 0 becomes 1
      {false, 0, 5, 500, false, 0},  // effects off: no timed shake
      {false, 0, 0, -1, true, 1},    // an endless one still starts
  };
  for (const ShakeCase& test : cases) {
    SCOPED_TRACE(testing::Message() << test.effects << " " << test.time);
    KuvEffectEnable(test.effects ? 1 : 0);
    RunScript([&](Program& p) {
      p.call("sp_set_shake", 0, {imm(5), imm(test.axis), imm(test.amplitude), imm(test.time)});
    });
    const AdvLayer& layer = ctx()->layers[5];
    EXPECT_EQ((layer.dwFlags & ADV_LAYER_SHAKE) != 0, test.starts);
    EXPECT_EQ(layer.lShakeAmplitude, test.stored_amplitude);
    EXPECT_EQ(layer.lShakeDuration, test.starts ? test.time : 0);
    EXPECT_EQ(layer.lShakeAxis, test.starts ? test.axis : 0);
    EXPECT_TRUE(machine().log().has("sp_set_shake 5, " + std::to_string(test.axis)));
  }
}

// Time 0 stops a running shake. The last displacement in the frame block must be cleared too, or
// the image would stay shifted by it.
TEST_F(Placement, ShakeTimeZeroStopsAndClearsTheFrameOffsets) {
  KuvEffectEnable(1);
  RunScript([](Program& p) {
    p.call("sp_set_shake", 0, {imm(5), imm(2), imm(4), imm(-1)});
    PauseHere(p);
    p.call("sp_set_shake", 0, {imm(5), imm(2), imm(4), imm(0)});
    p.call("sp_set_shake", 0, {imm(9), imm(2), imm(4), imm(-1)});  // traced, nothing else
  });
  EXPECT_NE(ctx()->layers[5].dwFlags & ADV_LAYER_SHAKE, 0u);
  // Gives the image a displacement at the pause, so that the clearing by the second command can be
  // seen.
  Image(5)->frame.shakeX = 3;
  Image(5)->frame.shakeY = -3;
  machine().Run();
  const AdvLayer& layer = ctx()->layers[5];
  EXPECT_EQ(layer.dwFlags & ADV_LAYER_SHAKE, 0u);
  EXPECT_EQ(layer.lShakeAxis, 0);
  EXPECT_EQ(layer.lShakeAmplitude, 0);
  EXPECT_EQ(layer.lShakeDuration, 0);
  EXPECT_EQ(layer.dwShakeStart, 0u);
  EXPECT_EQ(Image(5)->frame.shakeX, 0);
  EXPECT_EQ(Image(5)->frame.shakeY, 0);
  EXPECT_TRUE(machine().log().has("sp_set_shake 9, 2, 4, -1"));
  EXPECT_EQ(ctx()->layers[9].dwFlags, 0u);
}

// ---- child links --------------------------------------------------------------------------

TEST_F(Placement, ChildLinkTakesOffsetsRelativeToTheParent) {
  // Parent and child get different scales and angles first, because sp_set_child works out its
  // offsets from the values both have at the moment of linking.
  RunScript([](Program& p) {
    p.call("sp_set_scale", 0, {imm(3), imm(200)});
    p.call("sp_set_rotate", 0, {imm(3), imm(10), imm(0), imm(-5)});
    p.call("sp_set_scale_xy", 0, {imm(5), imm(50), imm(25)});
    p.call("sp_set_rotate", 0, {imm(5), imm(30), imm(0), imm(5)});
    p.call("sp_set_alpha", 0, {imm(5), imm(0x80)});
    p.call("sp_set_color", 0, {imm(5), imm(0x1234FF)});
    p.call("sp_set_child", 0, {imm(3), imm(5), imm(10), imm(-20), imm(2)});
  });
  const AdvImage* c = Image(5);
  // The offset is child times parent, minus parent: 0.5 * 2 - 2 = -1 for x and 0.25 * 2 - 2 = -1.5
  // for y.
  EXPECT_FLOAT_EQ(c->t.scaleOffset[0], 0.5f * 2.0f - 2.0f);
  EXPECT_FLOAT_EQ(c->t.scaleOffset[1], 0.25f * 2.0f - 2.0f);
  // Angles are taken as child minus parent: 30 - 10 = 20, and for the third axis 5 - (-5) = 10.
  EXPECT_EQ(c->t.rotationOffset[0], 20);
  EXPECT_EQ(c->t.rotationOffset[2], 10);
  EXPECT_EQ(c->t.frotationOffset[0], 20.0f);
  // Each channel's offset is its distance from 255, alpha first and then the colour from its high
  // byte down: 0x80 gives -127, and a full 0xFF gives 0.
  EXPECT_EQ(c->t.colourOffset[0], 0x80 - 255);
  EXPECT_EQ(c->t.colourOffset[1], 0x12 - 255);
  EXPECT_EQ(c->t.colourOffset[2], 0x34 - 255);
  EXPECT_EQ(c->t.colourOffset[3], 0);
  EXPECT_EQ(c->t.posOffset[0], 10);
  EXPECT_EQ(c->t.posOffset[1], -20);
  EXPECT_EQ(c->t.fposOffset[1], -20.0f);
  const AdvLayer& parent = ctx()->layers[3];
  // The link is stored on the parent's side: the slot holds the type and the child's layer number,
  // and a flag on the parent says that it has slots in use.
  EXPECT_EQ(parent.slots[2].dwType, ADV_SLOT_CHILD);
  EXPECT_EQ(parent.slots[2].lSource, 5);
  EXPECT_NE(parent.dwFlags & ADV_LAYER_HAS_SLOTS, 0u);
  EXPECT_TRUE(machine().log().has("sp_set_child 3, 5, 10, -20, 2"));
}

// A negative child number empties a slot. The parent's flag may fall only with its last used slot,
// so it has to survive the first unlink, while slot 7 is still linked.
TEST_F(Placement, UnlinkingTheLastSlotClearsTheParentsSlotBit) {
  RunScript([](Program& p) {
    p.call("sp_set_child", 0, {imm(3), imm(5), imm(0), imm(0), imm(2)});
    p.call("sp_set_child", 0, {imm(3), imm(7), imm(0), imm(0), imm(7)});
    p.call("sp_set_child", 0, {imm(3), imm(-1), imm(0), imm(0), imm(2)});
    PauseHere(p);
    // -9 shows that any negative number unlinks, not just -1. The bad-argument table refuses 128
    // for the same argument, so only the upper end is an error.
    p.call("sp_set_child", 0, {imm(3), imm(-9), imm(0), imm(0), imm(7)});
  });
  const AdvLayer& parent = ctx()->layers[3];
  EXPECT_EQ(parent.slots[2].dwType, 0u);
  EXPECT_EQ(parent.slots[2].lSource, -1);
  EXPECT_EQ(parent.slots[7].lSource, 7);
  EXPECT_NE(parent.dwFlags & ADV_LAYER_HAS_SLOTS, 0u);
  machine().Run();
  EXPECT_EQ(parent.slots[7].dwType, 0u);
  EXPECT_EQ(parent.slots[7].lSource, -1);
  EXPECT_EQ(parent.dwFlags & ADV_LAYER_HAS_SLOTS, 0u);
  EXPECT_EQ(Logged(kInternalError), 0);
}

// ---- information words and the target render list -----------------------------------------

TEST_F(Placement, CallerInformationWords) {
  RunScript([](Program& p) {
    p.call("sp_set_info88", 0, {imm(5), imm(-77)});
    p.call("sp_set_info89", 0, {imm(5), imm(3), imm(-2)});
    p.call("sp_set_info91", 0, {imm(5), imm(9)});
    p.call("sp_get_info9", 1, {imm(5)});
    p.call("sp_get_info10", 2, {imm(5)});
  });
  EXPECT_EQ(Info(5, KUV_INFO_USER_88), static_cast<uint32_t>(-77));
  // Information words are plain 32-bit values, and the two arguments of sp_set_info89 are stored
  // as floats. Their bits have to be reinterpreted: converting the word by value would give
  // 1077936128 instead of 3.
  EXPECT_EQ(std::bit_cast<float>(Info(5, KUV_INFO_USER_89)), 3.0f);
  EXPECT_EQ(std::bit_cast<float>(Info(5, KUV_INFO_USER_90)), -2.0f);
  EXPECT_EQ(Info(5, KUV_INFO_USER_91), 9u);
  // sp_get_info9 and sp_get_info10 report the sprite's cell width and height, so they are compared
  // with the sprite's own words.
  EXPECT_EQ(machine().reg(1), static_cast<int32_t>(Info(5, KUV_INFO_CELL_WIDTH)));
  EXPECT_EQ(machine().reg(2), static_cast<int32_t>(Info(5, KUV_INFO_CELL_HEIGHT)));
  EXPECT_EQ(Logged(kInternalError), 0);
}

TEST_F(Placement, TargetRenderListTakesLayerSprites) {
  RunScript([](Program& p) {
    p.call("target_render_list_clear", 0);
    p.call("target_render_list_add", 0, {imm(3)});
    p.call("target_render_list_add", 0, {imm(5)});
    // Clears the list again, so that no sprite of this test is left in it when the layers are
    // released.
    p.call("target_render_list_clear", 0);
  });
  // The assertion covers the return values alone: adding layers that have sprites must succeed,
  // where the empty layer 9 was refused earlier.
  EXPECT_EQ(Logged(kInternalError), 0);
}

// ---- queries ------------------------------------------------------------------------------

TEST_F(Placement, IsSpForLayersAndImageNumbers) {
  uint32_t bank = 0;
  // Layer 11 and the bank record are prepared after Start(), in the context the script will use,
  // and the bank number is handed over in register 20.
  Start(Script([&](Program& p) {
    p.call("is_sp", 1, {imm(5)});
    p.call("is_sp", 2, {imm(9)});
    p.call("is_sp", 3, {imm(11)});
    p.call("is_sp", 4, {advasm::reg(20)});
    p.call("is_sp", 5, {imm(0x03000000)});
    p.call("is_sp", 6, {imm(16 + 5 + 0x01000000)});  // a system number past 15
    // Unlike the range errors, is_sp with -1 does store a result before it fails, so the 77 must
    // be replaced by 0.
    p.mov(advasm::reg(7), imm(77));
    p.call("is_sp", 7, {imm(-1)});
  }));
  // Layer 11 holds an image record whose sprite failed to load.
  AdvImage* broken = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, 11);
  // Attached by hand without going through extra_; the layer owns the record, and the release at
  // the end of the test frees it through the layer.
  ctx()->layers[11].lpImage = broken;
  bank = BankImage(1, 2);
  ctx()->registers[20] = static_cast<int32_t>(bank);
  machine().Run();
  EXPECT_EQ(machine().reg(1), 1);
  EXPECT_EQ(machine().reg(2), 0);
  // For a layer, having an image record is enough, even without a sprite. An image number is
  // stricter, as the bank record in register 4 shows.
  EXPECT_EQ(machine().reg(3), 1);
  EXPECT_EQ(machine().reg(4), 0);  // live bank record without a sprite
  EXPECT_EQ(machine().reg(5), 0);
  EXPECT_EQ(machine().reg(6), 0);
  EXPECT_EQ(machine().reg(7), 0);
  EXPECT_TRUE(machine().log().has("[1]is_sp 5"));
  EXPECT_TRUE(machine().log().has("[0]is_sp 9"));
  EXPECT_TRUE(machine().log().has("[0]is_sp 3000000"));
  EXPECT_TRUE(machine().log().has("fail original image no : 0x03000000"));
  EXPECT_TRUE(machine().log().has("error paramater is_sp -1"));
  EXPECT_EQ(Logged(kInternalError), 1);  // only -1 returns 0
  AdvLayerRelease(ctx(), 11);
}

TEST_F(Placement, GetFilenameOfLoadedAndEmptyImages) {
  // The program is kept in a variable because the expected results are the file numbers assigned
  // while it was being built.
  Program p = Script([](Program& q) {
    q.call("get_filename", 1, {imm(5), strvar(2)});
    q.call("get_filename", 2, {imm(9), strvar(3)});
    // The variable may be given by its bare number as well as by the tagged form from strvar. 15
    // is also the highest one accepted.
    q.call("get_filename", 3, {imm(3), imm(15)});  // plain variable number
  });
  const int32_t ch = static_cast<int32_t>(p.file_number("CH"));
  const int32_t bg = static_cast<int32_t>(p.file_number("BG"));
  Start(p);
  // Filled after Start() so that the text is in the running context; the query of the empty layer
  // 9 must leave it alone.
  std::strcpy(ctx()->stringVariables[3], "kept");
  machine().Run();
  EXPECT_EQ(machine().reg(1), ch);
  EXPECT_STREQ(ctx()->stringVariables[2], "CH");
  EXPECT_EQ(machine().reg(2), 0);
  EXPECT_STREQ(ctx()->stringVariables[3], "kept");
  EXPECT_EQ(machine().reg(3), bg);
  EXPECT_STREQ(ctx()->stringVariables[15], "BG");
}

TEST_F(Placement, ShowStateAndPixel) {
  RunScript([](Program& p) {
    p.call("sp_get_show", 1, {imm(5)});
    p.call("sp_get_show", 2, {imm(9)});
    p.call("sp_get_pixel", 3, {imm(5), imm(1), imm(1)});
    p.mov(advasm::reg(4), imm(77));
    p.call("sp_get_pixel", 4, {imm(9), imm(1), imm(1)});
    // Coordinates outside the 20 by 40 picture are passed on to the sprite library, and its answer
    // is returned unchanged with no refusal.
    p.call("sp_get_pixel", 5, {imm(5), imm(-1), imm(1000)});
  });
  EXPECT_EQ(machine().reg(1), static_cast<int32_t>(Info(5, KUV_INFO_SHOWN)));
  EXPECT_TRUE(machine().log().has("sp_get_show 5 => "));
  EXPECT_EQ(machine().reg(2), 0);
  EXPECT_FALSE(machine().log().has("sp_get_show 9"));
  EXPECT_EQ(static_cast<uint32_t>(machine().reg(3)), KuvGetPixel(LayerSprite(5), 1, 1));
  EXPECT_EQ(machine().reg(4), 0);  // the result is written before the image test
  EXPECT_TRUE(machine().log().has("error, sp_get_pixel  9, 1, 1"));
  EXPECT_TRUE(machine().log().has("sp_get_pixel  5, 1, 1"));
  EXPECT_EQ(machine().reg(5), static_cast<int32_t>(KuvGetPixel(LayerSprite(5), -1, 1000)));
  // Comes from the sp_get_pixel call on layer 9; the out-of-range coordinates on layer 5 count as
  // a success.
  EXPECT_EQ(Logged(kInternalError), 1);
}

// During a fast skip no filter reaches the sprite (the flag bits are still kept), no pixel is
// read and no timed shake starts.
TEST_F(Placement, FastSkipLeavesTheSpritesAlone) {
  // Effects are switched on so that the timed shake can be held back only by the skip and not by
  // the effect switch.
  KuvEffectEnable(1);
  RunScript([](Program& p) {
    PauseHere(p);
    p.call("set_filter", 0, {imm(5), imm(6)});
    p.mov(advasm::reg(1), imm(77));
    p.call("sp_get_pixel", 1, {imm(5), imm(1), imm(1)});
    p.call("sp_set_shake", 0, {imm(5), imm(0), imm(3), imm(400)});
    PauseHere(p);
  });
  // Turned on at the first pause, after the images have loaded normally, and turned off again
  // before the results are checked.
  ctx()->sceneSkip = 1;
  machine().Run();
  ctx()->sceneSkip = 0;
  EXPECT_EQ(Info(5, KUV_INFO_OPTION), 0u);
  // The exact value proves two things: the filter bit was kept for later, and no shake bit was
  // set.
  EXPECT_EQ(ctx()->layers[5].dwFlags, 1u << 6);
  // The skipped pixel query still succeeds and stores 0 over the marker 77, but writes no trace.
  EXPECT_EQ(machine().reg(1), 0);
  EXPECT_FALSE(machine().log().has("sp_get_pixel  5"));
  EXPECT_EQ(Logged(kInternalError), 0);
}

}  // namespace
}  // namespace placement_test
