// The image operations a layer records in its slots: the words they record, their argument
// tests, their effect at once, and their replay after the layer comes back from a save.
#include <array>
#include <cmath>
#include <span>

#include "graphics/layer_ops.h"
#include "graphics/layer_save.h"
#include "imageops_fixture.h"
#include "script/script_load.h"

namespace imageops_test {
namespace {

using advasm::Operand;
using advasm::strvar;

// Stands for the file operand DOT in argument tables.
constexpr int64_t kDot = -1000;

// File operands are registered in the program that will use them, so the list has to be built from
// the same Program that makes the call. Since kDot marks a file, -1000 cannot be passed as a plain
// number.
std::vector<Operand> Operands(Program& p, const std::vector<int64_t>& args) {
  std::vector<Operand> out;
  for (int64_t v : args) out.push_back(v == kDot ? Operand(p.file("DOT")) : imm(v));
  return out;
}

class RecordedOps : public ImageOps {
 protected:
  // Runs a script of one command. The operands are built inside the callback because the Program
  // exists only there.
  void Call(const char* command, const std::vector<int64_t>& args) {
    Run([&](Program& p) {
      std::vector<Operand> ops = Operands(p, args);
      p.call(command, 0, std::span<const Operand>(ops));
    });
  }
  std::vector<uint8_t> Save() {
    adv::ByteWriter out;
    AdvGraphicSave(ctx(), out, ADV_SNAPSHOT_SIZE);
    return out.buffer();
  }
  // The reset comes before the load, so what the layers show afterwards comes from the saved bytes
  // and not from the state before. A failed ASSERT leaves only this function; the calling test
  // goes on.
  void Restore(const std::vector<uint8_t>& saved) {
    AdvScriptReset(ctx());
    adv::ByteReader in(saved);
    ASSERT_EQ(AdvGraphicLoad(ctx(), in), 1);
  }
};

// One command with the slot it must fill. The slot number is the last argument of each command,
// and the type is a small number that names the operation.
struct RecordCase {
  const char* command;
  std::vector<int64_t> args;
  int slot;
  uint32_t type;
  int32_t source;  // checked unless it is kDot
  std::array<int32_t, 8> words;
};

TEST_F(RecordedOps, EachOperationRecordsItsTypeSourceAndWords) {
  // The recorded order differs from the argument order: destination x, y, then source x, y, then
  // width and height. Arguments 1, 2, 3, 4, file, 6, 7 thus become words 1, 2, 6, 7, 3, 4. The
  // filters instead record the destination layer in word 0 and their parameters after it, and the
  // channel copy puts its two channels in words 6 and 7.
  const RecordCase cases[] = {
      {"sp_mix_file_to_sprite", {5, 1, 2, 3, 4, kDot, 6, 7, 1}, 1, 1, kDot, {1, 2, 6, 7, 3, 4, 0, 0}},
      {"sp_mix_file_to_sprite_ex", {5, 1, 2, 3, 4, kDot, 6, 7, 0}, 0, 14, kDot, {1, 2, 6, 7, 3, 4, 0, 0}},
      {"sp_bitblt_file", {5, 1, 2, 3, 4, kDot, 6, 7, 2}, 2, 3, kDot, {1, 2, 6, 7, 3, 4, 0, 0}},
      {"sp_bitblt", {5, 1, 2, 3, 4, 7, 6, 7, 3}, 3, 2, 7, {1, 2, 6, 7, 3, 4, 0, 0}},
      {"sp_boxblur", {5, 3, 2, 1, 2, 4}, 4, 5, 3, {5, 2, 1, 2, 0, 0, 0, 0}},
      {"sp_gaussianblur", {5, 3, 4, 5}, 5, 10, 3, {5, 4, 0, 0, 0, 0, 0, 0}},
      {"sp_alpha_copy", {5, 3, 300, 6}, 6, 12, 3, {5, 300, 0, 0, 0, 0, 0, 0}},
      {"sp_motionblur", {5, 3, 6, 1024, 8, 7}, 7, 13, 3, {5, 6, 1024, 8, 0, 0, 0, 0}},
      {"sp_channel_copy", {5, 1, 2, 3, 4, 2, 7, 6, 7, 3, 0}, 0, 6, 7, {1, 2, 6, 7, 3, 4, 2, 3}},
      {"sp_delete_no_alpha", {5, 1, 2, 3, 4, 1}, 1, 7, 0, {1, 2, 0, 0, 3, 4, 0, 0}},
      {"sp_delete_no_alpha255", {5, 1, 2, 3, 4, 2}, 2, 9, 0, {1, 2, 0, 0, 3, 4, 0, 0}},
  };
  for (const RecordCase& test : cases) {
    SCOPED_TRACE(test.command);
    Call(test.command, test.args);
    EXPECT_EQ(Logged(kInternalError), 0);
    const AdvLayerSlot& s = Layer(5).slots[test.slot];
    EXPECT_EQ(s.dwType, test.type);
    // For a file operand the source is the number the script gave to the file, which the table
    // does not know.
    if (test.source != kDot) {
      EXPECT_EQ(s.lSource, test.source);
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(s.p[i], test.words[i]) << "word " << i;
    // A file named in the script leaves the name empty; a name is stored when the file comes from
    // a string variable.
    EXPECT_EQ(s.szFileName[0], 0);
    EXPECT_NE(Layer(5).dwFlags & ADV_LAYER_HAS_SLOTS, 0u);
    // The other slots must be empty, which also shows that nothing recorded by an earlier case
    // survives into this Run.
    for (int other = 0; other < 8; ++other)
      if (other != test.slot) {
        EXPECT_EQ(Layer(5).slots[other].dwType, 0u);
      }
  }
}

// Recording into a used slot does not clear it first. In slot 0, types 2 and 1 combine to 3, which
// is also the type of sp_bitblt_file; in slot 1, 6 | 7 = 7, the type of the alpha removal.
TEST_F(RecordedOps, TypesAreOredAndUnusedWordsKeepTheirValues) {
  Run([](Program& p) {
    p.call("sp_bitblt", 0, {imm(5), imm(0), imm(0), imm(4), imm(4), imm(7), imm(0), imm(0), imm(0)});
    p.call("sp_mix_file_to_sprite", 0,
           {imm(5), imm(0), imm(0), imm(4), imm(4), p.file("DOT"), imm(0), imm(0), imm(0)});
    p.call("sp_channel_copy", 0,
           {imm(5), imm(0), imm(0), imm(1), imm(1), imm(3), imm(3), imm(0), imm(0), imm(3), imm(1)});
    // Alpha removal has neither a source nor channels, so lSource and words 6 and 7 must still
    // hold the channel copy's values afterwards.
    p.call("sp_delete_no_alpha", 0, {imm(5), imm(9), imm(9), imm(9), imm(9), imm(1)});
  });
  EXPECT_EQ(Layer(5).slots[0].dwType, 3u);
  const AdvLayerSlot& s = Layer(5).slots[1];
  EXPECT_EQ(s.dwType, 6u | 7u);
  EXPECT_EQ(s.lSource, 3);  // the channel copy's source: alpha removal leaves it
  EXPECT_EQ(s.p[6], 3);
  EXPECT_EQ(s.p[7], 3);
  EXPECT_EQ(s.p[2], 0);
}

TEST_F(RecordedOps, AStringVariableFileKeepsItsNameInTheSlot) {
  Start(Script([](Program& p) {
    p.call("sp_mix_file_to_sprite", 1,
           {imm(5), imm(0), imm(0), imm(16), imm(8), strvar(2), imm(0), imm(0), imm(4)});
  }));
  // Set after Start and before Run, so the variable holds its text when the command reads it.
  std::strcpy(ctx()->stringVariables[2], "DOT");
  machine().Run();
  const AdvLayerSlot& s = Layer(5).slots[4];
  // The number says which variable was used, 0x10000000 | 2, while the slot's name holds the text
  // the variable had at that moment.
  EXPECT_EQ(s.lSource, 0x10000002);
  EXPECT_STREQ(s.szFileName, "DOT");
  EXPECT_NE(Pixel(5, 0, 0), Gradient(0, 0));  // mixed at once
}

struct BadCase {
  const char* command;
  std::vector<int64_t> args;
  // Searched for as a substring of the log, and left empty in the tests that expect no error.
  const char* number;  // the value in the graph error line
};

// Layers run from 0 to 127 and slots from 0 to 7. The test comes before the recording, so a
// refused command leaves the slots empty. A slot of -1 is refused by sp_motionblur but means "no
// slot" to sp_bitblt, which refuses -2.
TEST_F(RecordedOps, LayersAndSlotsOutOfRangeAreRefusedWithTheGraphError) {
  const BadCase cases[] = {
      {"sp_mix_file_to_sprite", {128, 0, 0, 1, 1, kDot, 0, 0, 0}, "no = 128"},
      {"sp_set_mask", {5, 0, 0, 1, 1, kDot, 0, 0, 8}, "no = 8"},
      {"sp_bitblt", {5, 0, 0, 1, 1, -1, 0, 0, 0}, "no = -1"},
      {"sp_bitblt", {5, 0, 0, 1, 1, 7, 0, 0, -2}, "no = -2"},
      {"sp_boxblur", {5, 200, 1, 1, 1, 0}, "no = 200"},
      {"sp_gaussianblur", {5, 3, 1, 9}, "no = 9"},
      {"sp_alpha_copy", {-3, 3, 1, 0}, "no = -3"},
      {"sp_motionblur", {5, 3, 1, 1, 1, -1}, "no = -1"},
      {"sp_channel_copy", {5, 0, 0, 1, 1, 0, 130, 0, 0, 0, 0}, "no = 130"},
      {"sp_delete_no_alpha255", {5, 0, 0, 1, 1, 12}, "no = 12"},
      {"sp_stretchblt", {5, 0, 0, 1, 1, 3, 0, 0, 1, 1, 0, 8}, "no = 8"},
  };
  for (const BadCase& test : cases) {
    SCOPED_TRACE(std::string(test.command) + " " + test.number);
    Call(test.command, test.args);
    EXPECT_EQ(Logged("graph error"), 1);
    EXPECT_TRUE(machine().log().has(test.number));
    EXPECT_EQ(Logged(kInternalError), 1);
    EXPECT_TRUE(SlotsEmpty(5));
  }
}

// A valid layer number without a picture is not an error, unlike a number out of range: the
// command ends quietly, whether the empty layer 9 is the destination or the source. The operand
// 0x0FFFFFFF stands for no file.
TEST_F(RecordedOps, NoFileOrAMissingPictureRecordsNothing) {
  const BadCase cases[] = {
      {"sp_mix_file_to_sprite", {5, 0, 0, 1, 1, 0x0FFFFFFF, 0, 0, 0}, ""},
      {"sp_set_mask", {9, 0, 0, 1, 1, kDot, 0, 0, 0}, ""},
      {"sp_bitblt", {5, 0, 0, 1, 1, 9, 0, 0, 0}, ""},
      {"sp_boxblur", {5, 9, 1, 1, 1, 0}, ""},
      {"sp_alpha_copy", {9, 3, 1, 0}, ""},
      {"sp_delete_no_alpha", {9, 0, 0, 1, 1, 0}, ""},
  };
  for (const BadCase& test : cases) {
    SCOPED_TRACE(test.command);
    Call(test.command, test.args);
    EXPECT_EQ(Logged(kInternalError), 0);
    EXPECT_TRUE(SlotsEmpty(5));
    EXPECT_TRUE(SlotsEmpty(9));
    EXPECT_EQ(Pixels(5), Pixels(3));
  }
}

TEST_F(RecordedOps, BitbltWithoutASlotCopiesOnceAndNotDuringFastSkip) {
  Call("sp_bitblt", {5, 0, 0, 2, 2, 7, 0, 0, -1});
  EXPECT_TRUE(SlotsEmpty(5));
  // The copy takes the colour of layer 7 and keeps the alpha that layer 5 already had.
  EXPECT_EQ(Pixel(5, 1, 1), (Gradient(1, 1) & 0xFF000000u) | 0xFF0000u);  // colour only
  EXPECT_EQ(Pixel(5, 2, 2), Gradient(2, 2));
  EXPECT_TRUE(machine().log().has("sp_bitblt 5, 0, 0, 2, 2, 7, 0, 0, -1"));

  // The pause lets the first Run set up the layers normally, so that just the copy falls into the
  // fast skip. Without a slot nothing could bring the copy back later, yet its log line is still
  // written.
  Start(Script([](Program& p) {
    PauseHere(p);
    p.call("sp_bitblt", 0, {imm(5), imm(0), imm(0), imm(2), imm(2), imm(7), imm(0), imm(0), imm(-1)});
  }));
  machine().Run();
  RunFastSkipped();
  EXPECT_EQ(Pixels(5), Pixels(3));
  EXPECT_TRUE(machine().log().has("sp_bitblt 5, 0, 0, 2, 2, 7, 0, 0, -1"));
}

TEST_F(RecordedOps, TheAlphaCopyLevelIsClampedWhenApplied) {
  const std::pair<int64_t, uint32_t> cases[] = {{300, 0xFFu}, {-5, 0u}, {100, 100u}};
  for (auto [level, alpha] : cases) {
    SCOPED_TRACE(level);
    Call("sp_alpha_copy", {5, 3, level, 0});
    // The slot keeps the level as given, 300 or -5, and the limit to 0..255 is put on when the
    // slot is applied. A replay therefore has to clamp as well.
    EXPECT_EQ(Layer(5).slots[0].p[1], level);
    EXPECT_EQ(Pixel(5, 3, 2) >> 24, alpha);
    EXPECT_TRUE(machine().log().has("sp_alpha_copy  5, 3, " + std::to_string(level)));
  }
}

TEST_F(RecordedOps, MotionBlurAnglesTurnIn4096Units) {
  // Half a turn is 2048 units. The constant is pi rounded to float and widened to double, and the
  // exact comparisons need that rounding.
  const double unit = 3.1415927410125732 / 2048;
  EXPECT_DOUBLE_EQ(AdvMotionBlurAngle(1024), 1024 * unit);
  // Negative angles wrap upwards: -1 becomes 4095, not a negative angle. INT32_MIN is a multiple
  // of 4096 and gives exactly 0.
  EXPECT_DOUBLE_EQ(AdvMotionBlurAngle(-1), 4095 * unit);
  EXPECT_DOUBLE_EQ(AdvMotionBlurAngle(4096 + 3), 3 * unit);
  EXPECT_DOUBLE_EQ(AdvMotionBlurAngle(INT32_MIN), 0.0);
}

TEST_F(RecordedOps, AFilterWhoseLayerLeftLogsItsErrLine) {
  Call("sp_gaussianblur", {5, 3, 2, 0});
  EXPECT_TRUE(machine().log().has("sp_boxblur  5, 3, 2"));
  // The source layer goes; the slot stays and its application fails.
  AdvLayerRelease(ctx(), 3);
  // The slot refers to its source by layer number, so it outlives the picture; applying it then
  // returns 0.
  EXPECT_EQ(AdvLayerApplySlot(ctx(), 5, 0), 0);
  Layer(5).slots[0].p[0] = 300;  // a destination word outside the layers
  EXPECT_EQ(AdvLayerApplySlot(ctx(), 5, 0), 0);
  EXPECT_TRUE(machine().log().has("no = 300"));
}

TEST_F(RecordedOps, AMaskFileThatCannotBeReadFailsTheCommand) {
  Call("sp_set_mask", {5, 0, 0, 16, 8, kDot, 0, 0, 0});
  // The slot is written before the mask is applied, so the failed read ends in an error but does
  // not undo the record.
  EXPECT_EQ(Layer(5).slots[0].dwType, 4u);  // recorded all the same
  EXPECT_EQ(Logged(kInternalError), 1);
  EXPECT_TRUE(machine().log().has("sp_set_mask 5, 0, 0, 16, 8"));
}

// A TGA of 32 bits, bottom row first, with alpha = 16 x column.
void WriteMaskTga(const std::filesystem::path& path, int w, int h) {
  // The 18-byte header starts as zeros, and the zero in its last byte is what puts the bottom row
  // first. Type 2 is uncompressed true colour. Only the low bytes of width and height are set, so
  // both must stay below 256.
  std::vector<uint8_t> bytes(18, 0);
  bytes[2] = 2;
  bytes[12] = static_cast<uint8_t>(w);
  bytes[14] = static_cast<uint8_t>(h);
  bytes[16] = 32;
  for (int i = 0; i < w * h; ++i) {
    const uint8_t a = static_cast<uint8_t>(16 * (i % w));
    // Pixels are stored as blue, green, red, alpha. With 16 columns the alpha runs from 0 to 240;
    // a wider picture would wrap to 0 at column 16.
    bytes.insert(bytes.end(), {0, 0, 0, a});
  }
  advtest::WriteBytes(path, bytes);
}

struct ReplayCase {
  const char* command;
  std::vector<int64_t> args;
};

// Each operation changes layer 5 at once, and the layer restored from a save shows the same
// pixels: the replay did the same work.
TEST_F(RecordedOps, EveryRecordedOperationIsReplayedAfterARestore) {
  // The mask command needs a file it can read, so this has to be written before the cases run.
  WriteMaskTga(game() / "DOT.tga", 16, 8);
  // Layers 3 and 5 hold equal pictures, so a plain copy between the same places would change
  // nothing. The blit therefore reads from column 8 and the channel copy uses two different
  // channels.
  const ReplayCase cases[] = {
      {"sp_mix_file_to_sprite", {5, 2, 2, 4, 4, kDot, 0, 0, 0}},
      {"sp_mix_file_to_sprite_ex", {5, 2, 2, 4, 4, kDot, 0, 0, 1}},
      {"sp_bitblt_file", {5, 2, 2, 4, 4, kDot, 0, 0, 2}},
      {"sp_set_mask", {5, 0, 0, 16, 8, kDot, 0, 0, 3}},
      {"sp_bitblt", {5, 0, 0, 8, 8, 3, 8, 0, 4}},
      {"sp_boxblur", {5, 3, 2, 2, 1, 5}},
      {"sp_gaussianblur", {5, 3, 3, 6}},
      {"sp_alpha_copy", {5, 3, 77, 7}},
      {"sp_motionblur", {5, 3, 4, 0, 4, 0}},
      {"sp_channel_copy", {5, 0, 0, 16, 8, 0, 3, 0, 0, 2, 1}},
  };
  for (const ReplayCase& test : cases) {
    SCOPED_TRACE(test.command);
    Call(test.command, test.args);
    EXPECT_EQ(Logged(kInternalError), 0);
    const std::vector<uint32_t> done = Pixels(5);
    // Without this, an operation that did nothing would pass, as the restored picture would match
    // trivially.
    EXPECT_NE(done, Pixels(3));
    Restore(Save());
    EXPECT_EQ(Pixels(5), done);
  }
}

// The two slots depend on each other: the removal clears transparent pixels, and it is the alpha
// copy in slot 0 that makes them so. A replay must keep the slot order.
TEST_F(RecordedOps, AlphaRemovalIsReplayedAfterARestore) {
  Run([](Program& p) {
    p.call("sp_alpha_copy", 0, {imm(5), imm(3), imm(0), imm(0)});  // every pixel transparent
    p.call("sp_delete_no_alpha", 0, {imm(5), imm(0), imm(0), imm(8), imm(8), imm(1)});
  });
  EXPECT_EQ(Pixel(5, 7, 7), 0u);
  // Column 8 is just outside the 8 x 8 rectangle, so the pixel is transparent but keeps its
  // colour.
  EXPECT_EQ(Pixel(5, 8, 7), Gradient(8, 7) & 0x00FFFFFFu);
  const std::vector<uint32_t> done = Pixels(5);
  Restore(Save());
  EXPECT_EQ(Pixels(5), done);
}

TEST_F(RecordedOps, AStretchSlotIsReplayed) {
  // The empty script is there to set the layers up; the slot is then filled by hand, because
  // sp_stretchblt itself records nothing.
  Run([](Program&) {});
  AdvLayerSlot& s = Layer(5).slots[0];
  s.dwType = ADV_OP_STRETCH;
  s.lSource = 3;
  // Word 0 is the destination layer, as with the filters, and is checked again each time the slot
  // is applied.
  s.p[0] = 5;
  Layer(5).dwFlags |= ADV_LAYER_HAS_SLOTS;
  // Layer 3's picture, half transparent red, stretched over layer 5 in place of its gradient.
  KuvSpritePaint(LayerSprite(3), nullptr, 0x80FF0000u);
  EXPECT_EQ(AdvLayerApplySlot(ctx(), 5, 0), 1);
  // The half transparent red arrives unchanged, so the stretch replaces pixels and does not blend
  // them.
  EXPECT_EQ(Pixel(5, 9, 5), 0x80FF0000u);
  s.p[0] = 128;
  EXPECT_EQ(AdvLayerApplySlot(ctx(), 5, 0), 0);
  EXPECT_TRUE(machine().log().has("no = 128"));
}

TEST_F(RecordedOps, NothingIsAppliedDuringFastSkip) {
  Start(Script([](Program& p) {
    PauseHere(p);
    p.call("sp_boxblur", 0, {imm(5), imm(3), imm(2), imm(2), imm(1), imm(0)});
    p.call("sp_mix_file_to_sprite", 0, {imm(5), imm(0), imm(0), imm(4), imm(4), p.file("NOFILE"), imm(0), imm(0),
                                        imm(1)});
  }));
  machine().Run();
  RunFastSkipped();
  EXPECT_EQ(Pixels(5), Pixels(3));
  // The record is made during the skip although nothing is drawn, so the operation is still there
  // for a later replay.
  EXPECT_EQ(Layer(5).slots[0].dwType, 5u);
  EXPECT_EQ(Layer(5).slots[1].dwType, 1u);
  EXPECT_EQ(Logged(kInternalError), 0);  // the missing file is not even read
  EXPECT_FALSE(machine().log().has("sprite load error"));
}

}  // namespace
}  // namespace imageops_test
