// The layout table graphic.dat and loading pictures by name.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/sprite_load.h"
#include "graphics_fixture.h"

namespace graphics_test {
namespace {

using advtest::GraphicDatBytes;
using advtest::LayoutEntry;

// Checks the table that maps picture names to files and display settings, and the loader that
// turns a name into a sprite. AdvLayoutLoad and AdvLayoutLoadBytes fill one shared table, and
// AdvLayoutFind then searches it without being given a context, so each lookup sees the result of
// the latest load. A load that fails leaves nothing to find, even if an earlier one succeeded.
// SetUp starts an empty script because several calls need ctx().
class Layout : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    advasm::Program p;
    p.end();
    Start(p);
  }
  // Two keys begin with B and one with C, so one index entry covers several records and another
  // covers a single one.
  std::vector<LayoutEntry> Entries() {
    LayoutEntry a;
    a.key = "BG01";
    a.file = "BG01_NIGHT";
    a.flags = ADV_LAYOUT_SCALE | ADV_LAYOUT_COLOUR;
    a.scale = 50;
    a.priorityClass = 2;
    LayoutEntry b;
    b.key = "BG02";
    b.file = "OTHER";
    b.flags = ADV_LAYOUT_RENDER_MODE;
    LayoutEntry c;
    c.key = "CH_A";
    c.file = "CH_A_SMILE";
    c.flags = 0x20000;
    c.x = 5;
    return {a, b, c};
  }
};

TEST_F(Layout, RecordsAreFoundInPlainAndScrambledTables) {
  for (bool scrambled : {false, true}) {
    std::vector<uint8_t> bytes = GraphicDatBytes(Entries(), scrambled);
    ASSERT_EQ(AdvLayoutLoadBytes(bytes.data(), bytes.size()), 1) << scrambled;
    AdvLayoutRecord r;
    ASSERT_EQ(AdvLayoutFind("BG02", &r), 1);
    EXPECT_STREQ(r.szFile, "OTHER");
    EXPECT_EQ(r.dwFlags, ADV_LAYOUT_RENDER_MODE);
    ASSERT_EQ(AdvLayoutFind("BG01", &r), 1);
    EXPECT_EQ(r.lPriorityClass, 2);
    EXPECT_EQ(r.lScale, 50);
    EXPECT_EQ(AdvLayoutFind("BG03", &r), 0);
    // The record still held BG01 with its flags set, so a zero here shows that a miss clears the
    // caller's record.
    EXPECT_EQ(r.dwFlags, 0u);
  }
}

TEST_F(Layout, TheGameFolderTableIsReadAtLoad) {
  advtest::WriteBytes(game() / "graphic.dat", GraphicDatBytes(Entries(), true));
  EXPECT_EQ(AdvLayoutLoad(ctx()), 1);
  AdvLayoutRecord r;
  EXPECT_EQ(AdvLayoutFind("CH_A", &r), 1);
  EXPECT_EQ(r.lX, 5);
  std::filesystem::remove(game() / "graphic.dat");
  EXPECT_EQ(AdvLayoutLoad(ctx()), 0);
  // CH_A was found a moment ago; the failed load must also drop the table that was already in
  // memory.
  EXPECT_EQ(AdvLayoutFind("CH_A", &r), 0);
}

TEST_F(Layout, KeysCompareAsThirtyTwoBytes) {
  LayoutEntry long_key;
  long_key.key = std::string(32, 'L');  // no NUL inside the 32 bytes
  long_key.file = "LONG";
  long_key.flags = 1;
  LayoutEntry tail;
  tail.keyBytes.assign(32, 0);
  std::memcpy(tail.keyBytes.data(), "TAIL", 4);
  tail.keyBytes[10] = 'x';  // a byte after the key's NUL
  tail.file = "TAILFILE";
  tail.flags = 1;
  std::vector<uint8_t> bytes = GraphicDatBytes({long_key, tail});
  ASSERT_EQ(AdvLayoutLoadBytes(bytes.data(), bytes.size()), 1);
  AdvLayoutRecord r;
  // The buffer starts zeroed, so the 36 characters written below stay terminated.
  char name[40] = {};
  std::memset(name, 'L', 32);
  std::memcpy(name + 32, "MORE", 4);  // differs only after byte 32
  EXPECT_EQ(AdvLayoutFind(name, &r), 1);
  EXPECT_EQ(std::string(r.szFile), "LONG");
  // The stored key has an x at byte 10, after its NUL. A string comparison would stop before it
  // and match, but the comparison of all 32 bytes does not.
  EXPECT_EQ(AdvLayoutFind("TAIL", &r), 0);
}

TEST_F(Layout, AFirstByteOf255HasNoEntry) {
  LayoutEntry e;
  // The literal is split because a hex escape takes every hex digit that follows; unsplit, the A,
  // B and C would become part of the number.
  e.key = "\xFF" "ABC";
  e.file = "X";
  e.flags = 1;
  std::vector<uint8_t> bytes = GraphicDatBytes({e});
  ASSERT_EQ(AdvLayoutLoadBytes(bytes.data(), bytes.size()), 1);
  AdvLayoutRecord r;
  EXPECT_EQ(AdvLayoutFind("\xFF" "ABC", &r), 0);
}

TEST_F(Layout, DamagedTablesAreRefusedWhole) {
  std::vector<uint8_t> good = GraphicDatBytes(Entries());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The cut falls inside the index. The entry for B, at 16 + 8 * 66 = 544, is still present, yet
  // the table must be refused.
  std::vector<uint8_t> short_index(good.begin(), good.begin() + 1000);
  std::vector<uint8_t> cut_records(good.begin(), good.end() - 10);
  std::vector<uint8_t> far_offset = good;
  // An index entry is 8 bytes, with the count first and the offset 4 bytes in, so this changes the
  // lowest offset byte at 548.
  far_offset[16 + 8 * 'B' + 4] = 0xFF;  // entry 'B' points past the file
  std::vector<uint8_t> big_count = good;
  // The entry for C now claims 64 records where the table holds three in all.
  big_count[16 + 8 * 'C'] = 0x40;
  for (const Case& c : {Case{"short index", short_index}, Case{"cut records", cut_records},
                        Case{"far offset", far_offset}, Case{"big count", big_count}}) {
    EXPECT_EQ(AdvLayoutLoadBytes(c.bytes.data(), c.bytes.size()), 0) << c.what;
    AdvLayoutRecord r;
    // BG01 itself is undamaged in the big-count case, so not finding it shows that one bad entry
    // rejects the whole table.
    EXPECT_EQ(AdvLayoutFind("BG01", &r), 0) << c.what;
  }
}

TEST_F(Layout, LayoutsApplyOnlyTheMaskedFlags) {
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, 0);
  image->hSprite = KuvSpriteCreate(KuvRenderGetActive(), 4, 4, 0);
  AdvLayoutRecord r = {};
  r.dwFlags = ADV_LAYOUT_RENDER_MODE | ADV_LAYOUT_COLOUR;
  r.lRenderMode = 1;
  r.dwColour = 0x80FFFFFF;
  // The record carries both flags, but the mask lets only the render mode through, so the colour
  // must stay opaque white.
  AdvImageApplyLayout(image, r, ADV_LAYOUT_RENDER_MODE);
  uint32_t info[KUV_INFO_WORDS];
  KuvSpriteGetInfo(image->hSprite, info);
  EXPECT_EQ(info[KUV_INFO_RENDER_MODE], 2u);
  EXPECT_EQ(info[KUV_INFO_COLOR], 0xFFFFFFFFu);
  EXPECT_EQ(image->layout.dwFlags, r.dwFlags);  // the copy is kept whole
  // The image was never given to a layer, so the test releases it itself.
  AdvImageReleaseNow(image);
}

TEST_F(Layout, LoadersAreTriedInTheirOrder) {
  Picture("PIC.png", 4, 4, 0xFF0000FF);
  EXPECT_EQ(KuvGetPixel(AdvSpriteLoad("PIC", 0, 0, 0), 0, 0), 0xFF0000FFu);
  // Both files now exist under the same name, and the pixel colour tells which one the loader
  // took.
  Picture("PIC.pgd", 4, 4, 0xFFFF0000);  // any supported picture may be called .pgd
  const uint32_t sprite = AdvSpriteLoad("PIC", 0, 0, 0);
  EXPECT_EQ(KuvGetPixel(sprite, 0, 0), 0xFFFF0000u);
  KuvSpriteRelease(KuvRenderGetActive(), sprite);
  EXPECT_EQ(AdvSpriteLoad("NOTHERE", 0, 0, 0), 0u);
  EXPECT_TRUE(machine().log().has("sprite load error [NOTHERE]"));
}

TEST_F(Layout, AFileThatNeedsABaseImageNamesIt) {
  std::vector<uint8_t> pgd(64, 0);
  std::memcpy(pgd.data(), "PGD3", 4);
  // The base name sits at offset 14, and the zeros after it end the string. No such picture
  // exists, so the load fails and the log names the base, not DIFF.
  std::memcpy(pgd.data() + 14, "BASE_IMAGE", 10);
  advtest::WriteBytes(game() / "DIFF.pgd", pgd);
  EXPECT_EQ(AdvSpriteLoad("DIFF", 0, 0, 0), 0u);
  EXPECT_TRUE(machine().log().has("sprite base load error [BASE_IMAGE]"));
}

TEST_F(Layout, AHashNameIsAFilledSprite) {
  const uint32_t sprite = AdvSpriteLoad("#FF0000FF", 6, 3, 0);
  ASSERT_NE(sprite, 0u);
  EXPECT_EQ(KuvSpriteGetWidth(sprite), 6);
  EXPECT_EQ(KuvSpriteGetHeight(sprite), 3);
  // The last column and row are read to show that the fill reaches the far corner.
  EXPECT_EQ(KuvGetPixel(sprite, 5, 2), 0xFF0000FFu);
  ctx()->skipMode = 0;
  ctx()->sceneSkip = 1;  // fast skip: only the information block
  const uint32_t info_only = AdvSpriteLoad("#FF0000FF", 6, 3, 0);
  // Fast skip is switched off again before the check, so only the load above runs under it.
  ctx()->sceneSkip = 0;
  EXPECT_NE(KuvGetPixel(info_only, 0, 0), 0xFF0000FFu);
}

}  // namespace
}  // namespace graphics_test
