// Scripted access to locked sprite bytes: lock and unlock, reads and writes through buffer
// references, the copies, and every access that must not happen.
#include "imageops_fixture.h"

namespace imageops_test {
namespace {

using advasm::reg;
using advasm::temp;

constexpr int kPointerWord = 10, kPitchWord = 11;

class SpriteMemory : public ImageOps {
 protected:
  // TempMemory[kPointerWord] as an operand (V[200] holds the word's index).
  static advasm::Operand Pointer(Program& p) {
    p.mov(reg(200), imm(kPointerWord));
    return temp(200);
  }
  static void Lock(Program& p, int layer) {
    p.call("sp_mem_lock", 0, {imm(layer), imm(kPointerWord), imm(kPitchWord)});
  }
  static int32_t Offset(int x, int y) { return (y * 16 + x) * 4; }
  int32_t PointerWord() { return ctx()->tempMemory[kPointerWord]; }
};

TEST_F(SpriteMemory, LockedBytesAreReadAndWrittenThroughTheReference) {
  Run([](Program& p) {
    Lock(p, 5);
    p.call("sp_mem_read32", 1, {imm(5), Pointer(p), imm(Offset(3, 2))});
    p.call("sp_mem_read8", 2, {imm(5), Pointer(p), imm(Offset(3, 2) + 2)});
    p.call("sp_mem_write32", 0, {imm(5), Pointer(p), imm(0), imm(0x11223344)});
    p.call("sp_mem_write8", 0, {imm(5), Pointer(p), imm(Offset(1, 0) + 1), imm(0x1AB)});
    // The layer argument is only tested: the reference decides which bytes are addressed.
    p.call("sp_mem_read32", 3, {imm(3), Pointer(p), imm(Offset(15, 7))});
    p.call("sp_mem_unlock", 0, {imm(5)});
  });
  EXPECT_NE(PointerWord(), 0);
  EXPECT_EQ(ctx()->tempMemory[kPitchWord], 16);
  EXPECT_EQ(static_cast<uint32_t>(machine().reg(1)), Gradient(3, 2));
  EXPECT_EQ(machine().reg(2), static_cast<int32_t>((Gradient(3, 2) >> 16) & 0xFF));
  EXPECT_EQ(static_cast<uint32_t>(machine().reg(3)), Gradient(15, 7));
  EXPECT_EQ(Pixel(5, 0, 0), 0x11223344u);
  EXPECT_EQ(Pixel(5, 1, 0), (Gradient(1, 0) & 0xFFFF00FFu) | 0xAB00u);
  EXPECT_EQ(KuvSpriteUnlock(LayerSprite(5)), 0);  // the unlock ended the lock
}

struct RefusedRead {
  const char* command;
  int layer;
  bool zeroPointer;
  int32_t offset;
};

TEST_F(SpriteMemory, ReadsOutsideALockedBufferGiveZero) {
  const RefusedRead cases[] = {
      {"sp_mem_read8", 5, false, -1},
      {"sp_mem_read8", 5, true, 0},
      {"sp_mem_read8", 5, false, 16 * 8 * 4},        // one past the last byte
      {"sp_mem_read32", 5, false, 16 * 8 * 4 - 3},   // the last byte and three past it
      {"sp_mem_read32", 9, false, 0},                // a layer without a picture
      {"sp_mem_read32", 5, false, 0x7FFFFFFF},
  };
  for (const RefusedRead& test : cases) {
    SCOPED_TRACE(std::string(test.command) + " " + std::to_string(test.offset));
    Run([&](Program& p) {
      Lock(p, 5);
      p.mov(reg(1), imm(77));
      p.call(test.command, 1, {imm(test.layer), test.zeroPointer ? imm(0) : Pointer(p), imm(test.offset)});
      p.call("sp_mem_unlock", 0, {imm(5)});
    });
    EXPECT_EQ(machine().reg(1), 0);
    EXPECT_EQ(Logged(kInternalError), 0);
  }
  Run([](Program& p) {
    Lock(p, 5);
    p.call("sp_mem_read8", 1, {imm(128), Pointer(p), imm(0)});
  });
  EXPECT_TRUE(machine().log().has("no = 128"));
  EXPECT_EQ(Logged(kInternalError), 1);
}

TEST_F(SpriteMemory, WritesAndCopiesOutsideALockedBufferDoNothing) {
  Run([](Program& p) {
    Lock(p, 5);
    p.call("sp_mem_write32", 0, {imm(5), Pointer(p), imm(16 * 8 * 4 - 2), imm(0)});
    p.call("sp_mem_write8", 0, {imm(5), Pointer(p), imm(-4), imm(0)});
    p.call("sp_mem_copy", 0, {imm(5), Pointer(p), imm(4), imm(5), Pointer(p), imm(0), imm(16 * 8 * 4)});
    p.call("sp_mem_copy", 0, {imm(5), Pointer(p), imm(0), imm(5), imm(0), imm(0), imm(4)});
    p.call("sp_mem_copy_pixels", 0, {imm(5), Pointer(p), imm(0), imm(3), Pointer(p), imm(0), imm(16 * 8 + 1)});
    p.call("sp_mem_unlock", 0, {imm(5)});
  });
  EXPECT_EQ(Pixels(5), Pixels(3));
  EXPECT_EQ(Logged(kInternalError), 0);
}

TEST_F(SpriteMemory, ALockDuringFastSkipStoresZerosAndLocksNothing) {
  Start(Script([](Program& p) {
    PauseHere(p);
    Lock(p, 5);
  }));
  machine().Run();
  ctx()->tempMemory[kPointerWord] = 5;
  ctx()->tempMemory[kPitchWord] = 6;
  RunFastSkipped();
  EXPECT_EQ(PointerWord(), 0);
  EXPECT_EQ(ctx()->tempMemory[kPitchWord], 0);
  EXPECT_EQ(KuvSpriteUnlock(LayerSprite(5)), 0);
}

TEST_F(SpriteMemory, AReferenceDiesWithItsLockOrItsSprite) {
  Start(Script([](Program& p) {
    Lock(p, 5);
    p.call("sp_mem_unlock", 0, {imm(5)});
    p.call("sp_mem_write32", 0, {imm(5), Pointer(p), imm(0), imm(0x01020304)});
    PauseHere(p);
    Lock(p, 5);
    PauseHere(p);
    p.call("sp_set_ex", 0, {p.file("GRAD"), imm(5), imm(0), imm(0), imm(0)});
    p.call("sp_mem_write32", 0, {imm(5), Pointer(p), imm(0), imm(0x01020304)});
    p.mov(reg(1), imm(77));
    p.call("sp_mem_read32", 1, {imm(5), Pointer(p), imm(4)});
  }));
  machine().Run();
  const int32_t first = PointerWord();
  EXPECT_EQ(Pixel(5, 0, 0), Gradient(0, 0));  // written after the unlock: nothing
  machine().Run();
  EXPECT_NE(PointerWord(), first);  // each lock has its own numbers
  AdvLayerRelease(ctx(), 5);        // the locked sprite goes with its layer
  machine().Run();
  EXPECT_EQ(Pixel(5, 0, 0), Gradient(0, 0));
  EXPECT_EQ(machine().reg(1), 0);
}

TEST_F(SpriteMemory, TheLockRefusesTempMemoryWordsOutsideTheTable) {
  Run([](Program& p) { p.call("sp_mem_lock", 0, {imm(5), imm(4096), imm(0)}); });
  EXPECT_TRUE(machine().log().has("no = 4096"));
  EXPECT_EQ(Logged(kInternalError), 1);
  EXPECT_EQ(KuvSpriteUnlock(LayerSprite(5)), 0);
}

TEST_F(SpriteMemory, CopiesMoveBytesBetweenAndWithinLockedBuffers) {
  Run([](Program& p) {
    Lock(p, 5);
    p.mov(reg(201), imm(kPointerWord + 2));  // layer 3's reference in TempMemory[12]
    p.call("sp_mem_lock", 0, {imm(3), imm(kPointerWord + 2), imm(kPitchWord + 2)});
    // Overlapping: pixels 0..3 of layer 5 move one pixel to the right.
    p.call("sp_mem_copy", 0, {imm(5), Pointer(p), imm(4), imm(5), Pointer(p), imm(0), imm(16)});
    // Row 7 of layer 3 to row 1 of layer 5.
    p.call("sp_mem_copy", 0, {imm(5), Pointer(p), imm(Offset(0, 1)), imm(3), temp(201), imm(Offset(0, 7)),
                              imm(64)});
    p.call("sp_mem_unlock", 0, {imm(3)});
    p.call("sp_mem_unlock", 0, {imm(5)});
  });
  EXPECT_EQ(Pixel(5, 0, 0), Gradient(0, 0));
  for (int x = 1; x <= 4; ++x) EXPECT_EQ(Pixel(5, x, 0), Gradient(x - 1, 0)) << x;
  for (int x = 0; x < 16; ++x) EXPECT_EQ(Pixel(5, x, 1), Gradient(x, 7)) << x;
}

// Layer 7's 4 x 4 pixels are a ring of 64 bytes whose blue bytes count 0..15.
TEST_F(SpriteMemory, CopyPixelsWrapsInTheSourceRing) {
  const std::pair<int32_t, std::vector<uint32_t>> cases[] = {
      {56, {14, 15, 0, 1}},   // runs past the end: on from the start
      {8, {2, 3, 4, 5}},      // inside the ring
      {72, {2, 3, 4, 5}},     // past the ring: taken from the start of the next turn
      {200, {2, 3, 4, 5}},    // several turns on
  };
  for (const auto& [source_offset, blues] : cases) {
    SCOPED_TRACE(source_offset);
    Start(Script([&](Program& p) {
      PauseHere(p);
      Lock(p, 5);
      p.mov(reg(201), imm(kPointerWord + 2));
      p.call("sp_mem_lock", 0, {imm(7), imm(kPointerWord + 2), imm(kPitchWord + 2)});
      p.call("sp_mem_copy_pixels", 0, {imm(5), Pointer(p), imm(0), imm(7), temp(201), imm(source_offset), imm(4)});
      p.call("sp_mem_unlock", 0, {imm(7)});
      p.call("sp_mem_unlock", 0, {imm(5)});
    }));
    machine().Run();
    for (int i = 0; i < 16; ++i) KuvSetPixel(LayerSprite(7), i % 4, i / 4, 0x80FF0000u | static_cast<uint32_t>(i));
    machine().Run();
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(5, x, 0), (Gradient(x, 0) & 0xFFFFFF00u) | blues[x]) << x;
    EXPECT_EQ(Pixel(5, 4, 0), Gradient(4, 0));
  }
}

}  // namespace
}  // namespace imageops_test
