// Layers: the save block and its restore, the per-frame update (shakes, finished transitions,
// children following their parents).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "graphics/layer_save.h"
#include "graphics_fixture.h"
#include "script/script_load.h"

namespace graphics_test {
namespace {

using advasm::imm;
using advasm::Program;

// Builds one scene with a real script, then checks how layers survive saving, loading and the
// per-frame update. SetUp puts pictures on layers 3, 5, 6 and 70, binds face slot 1 to layer 6 and
// runs the script to its end. The tests then change layer state directly through ctx() and call
// the save, load or update functions themselves. A load comes after AdvScriptReset, so whatever
// the layers hold afterwards can only have come from the block.
class Layers : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Picture("BG.png", 64, 32, 0xFF102030);
    Picture("CH.png", 20, 40, 0xFFC08040);
    Program p;
    p.file("!UNUSED");  // record 0: file number 0 means "no file" to the layers
    p.call("sp_set_ex", 0, {p.file("BG"), imm(3), imm(11), imm(12), imm(0)});
    p.call("sp_set_ex", 0, {p.file("CH"), imm(6), imm(0), imm(0), imm(0)});
    p.call("sp_set_ex", 0, {p.file("CH"), imm(5), imm(0), imm(0), imm(0)});
    // Layer 70 lies above the 64 layers that the save block covers and that may lead children, so
    // it serves as the counterexample for both rules.
    p.call("sp_set_ex", 0, {p.file("CH"), imm(70), imm(0), imm(0), imm(0)});
    p.call("face_init", 0, {imm(1), imm(6), imm(-1), imm(-1), imm(2)});
    p.call("run_no_wait", 0);
    p.end();
    Start(p);
    machine().Run();
  }
  AdvLayer& Layer(int n) { return ctx()->layers[n]; }
  std::vector<uint8_t> Save() {
    adv::ByteWriter out;
    AdvGraphicSave(ctx(), out, ADV_SNAPSHOT_SIZE);
    return out.buffer();
  }
  // Layer 4 holds an image whose file number is 0 (a picture made without a file).
  void AddFilelessImage() {
    Layer(4).lpImage = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, 4);
    Layer(4).lpImage->hSprite = KuvSpriteCreate(KuvRenderGetActive(), 8, 8, 0);
  }
};

TEST_F(Layers, TheSaveBlockRoundTrips) {
  AddFilelessImage();
  Layer(3).lUserValue = 77;
  Layer(3).dwFlags = ADV_LAYER_HAS_SLOTS;
  // The text with its NUL fills the 8 reserved bytes. They are not read back one by one; only the
  // byte comparison with the second save covers them.
  Layer(3).slots[2].dwType = ADV_SLOT_CHILD;
  Layer(3).slots[2].lSource = 6;
  std::memcpy(Layer(3).slots[2].reserved, "keepme!", 8);
  Layer(3).lpImage->t.colourOffset[1] = -5;
  // The whole-number position stays 11 from the script while the float becomes 11.5, so a load
  // that derived one from the other would fail.
  Layer(3).lpImage->t.fpos[0] = 11.5f;
  AdvLayerText text;
  text.text = "hello";
  text.lX = 3;
  Layer(6).VecTagTextPtr->push_back(text);
  Layer(5).lTransitionState = ADV_TRANSITION_REMOVE;  // being removed: saved as absent
  const std::vector<uint8_t> saved = Save();

  AdvScriptReset(ctx());
  adv::ByteReader in(saved);
  ASSERT_EQ(AdvGraphicLoad(ctx(), in), 1);
  // A load that read fewer bytes than the save wrote would leave a remainder here.
  EXPECT_EQ(in.remaining(), 0u);
  ASSERT_NE(Layer(3).lpImage, nullptr);
  EXPECT_EQ(KuvSpriteGetWidth(Layer(3).lpImage->hSprite), 64);
  EXPECT_EQ(Layer(3).lpImage->t.pos[0], 11);
  EXPECT_EQ(Layer(3).lpImage->t.fpos[0], 11.5f);
  EXPECT_EQ(Layer(3).lpImage->t.colourOffset[1], -5);
  EXPECT_EQ(Layer(3).lUserValue, 77);
  EXPECT_EQ(Layer(3).slots[2].lSource, 6);
  EXPECT_EQ(ctx()->faces[1].lLayer, 6);
  EXPECT_EQ(ctx()->faces[1].lPriorityOffset, -268);
  ASSERT_EQ(Layer(6).VecTagTextPtr->size(), 1u);
  EXPECT_EQ((*Layer(6).VecTagTextPtr)[0].text, "hello");
  EXPECT_FALSE(Shown(Layer(6).lpImage->hSprite));  // face layers start hidden
  EXPECT_TRUE(Shown(Layer(3).lpImage->hSprite));
  // Each is absent for its own reason: 4 has no file number, 5 was being removed, and 70 is above
  // the saved range.
  for (int n : {4, 5, 70}) EXPECT_EQ(Layer(n).lpImage, nullptr) << n;
  // Saved again, the block is the same, apart from the face layer's shown word.
  std::vector<uint8_t> again = Save();
  // The loop below indexes both blocks by the size of the first, so equal sizes must be
  // established before it.
  ASSERT_EQ(again.size(), saved.size());
  size_t differing = 0;
  for (size_t i = 0; i < saved.size(); ++i) differing += saved[i] != again[i];
  EXPECT_EQ(differing, 1u);
}

TEST_F(Layers, EmptyLayersAndFilelessImagesAreALoneZero) {
  AddFilelessImage();
  const std::vector<uint8_t> with_fileless = Save();
  AdvImageReleaseNow(Layer(4).lpImage);
  // The pointer is cleared by hand so that the second save meets an empty layer and not a released
  // image.
  Layer(4).lpImage = nullptr;
  // Equal sizes mean that layer 4 took a single word both times.
  EXPECT_EQ(Save().size(), with_fileless.size());
  // Face table, then 64 layers: all of them a lone 0 except 3, 5 and 6.
  adv::ByteReader in(with_fileless);
  in.skip(128);
  // Layers 0 to 2 take 4 bytes each, so after the 128-byte face table the word for layer 3 is at
  // offset 140. The walk stops there because a present layer is longer than one word.
  for (int n = 0; n < 3; ++n) EXPECT_EQ(in.u32(), 0u) << n;
  EXPECT_NE(in.u32(), 0u);
}

TEST_F(Layers, DamagedBlocksAreRefused) {
  AdvLayerText text;
  text.text = "abc";
  Layer(6).VecTagTextPtr->push_back(text);
  const std::vector<uint8_t> saved = Save();
  std::vector<uint8_t> cut(saved.begin(), saved.begin() + saved.size() / 2);
  AdvScriptReset(ctx());
  adv::ByteReader short_in(cut);
  EXPECT_EQ(AdvGraphicLoad(ctx(), short_in), 0);
  // A text length above 260.
  std::vector<uint8_t> long_text = saved;
  // The text is stored as a 32-bit little-endian length followed by its characters. Searching for
  // that pattern keeps the test free of a fixed offset into the block.
  const uint8_t needle[] = {3, 0, 0, 0, 'a', 'b', 'c'};
  auto at = std::search(long_text.begin(), long_text.end(), std::begin(needle), std::end(needle));
  ASSERT_NE(at, long_text.end());
  // The second length byte counts 256s: 2 * 256 + 3 = 515, past the limit of 260.
  at[1] = 2;  // length 515
  AdvScriptReset(ctx());
  adv::ByteReader long_in(long_text);
  EXPECT_EQ(AdvGraphicLoad(ctx(), long_in), 0);
  EXPECT_TRUE(machine().log().has("error layerEx over string count=0"));
}

TEST_F(Layers, TooLongTextsAreSavedEmpty) {
  AdvLayerText text;
  // One character above the limit of 260. The save still yields a block that loads, with the text
  // list empty.
  text.text = std::string(261, 'x');
  Layer(6).VecTagTextPtr->push_back(text);
  const std::vector<uint8_t> saved = Save();
  EXPECT_TRUE(machine().log().has("error write layerEx over string count=0"));
  AdvScriptReset(ctx());
  adv::ByteReader in(saved);
  ASSERT_EQ(AdvGraphicLoad(ctx(), in), 1);
  EXPECT_TRUE(Layer(6).VecTagTextPtr->empty());
}

TEST_F(Layers, APieceThatDoesNotFitIsLeftOut) {
  adv::ByteWriter out;
  // The limit is 150 bytes: 128 for the faces, 12 for layers 0 to 2, and 10 left over, too few for
  // layer 3.
  AdvGraphicSave(ctx(), out, 128 + 3 * 4 + 10);  // room for the faces and a few lone zeros
  EXPECT_TRUE(machine().log().has("save buffer over"));
  EXPECT_LE(out.size(), 128u + 3 * 4 + 10);
}

TEST_F(Layers, ShakesStayInsideTheirAmplitudeAndEnd) {
  AdvLayer& layer = Layer(3);
  layer.dwFlags |= ADV_LAYER_SHAKE;
  layer.lShakeAxis = 2;
  // Amplitude 1 leaves no room to move, so both offsets must be 0; amplitude 4 below allows the
  // four values from -2 to 1.
  layer.lShakeAmplitude = 1;
  layer.lShakeDuration = -1;
  AdvLayerUpdate(ctx());
  EXPECT_EQ(layer.lpImage->frame.shakeX, 0);
  EXPECT_EQ(layer.lpImage->frame.shakeY, 0);
  layer.lShakeAmplitude = 4;
  for (int i = 0; i < 50; ++i) {
    // Clearing first means each pass judges the offset of one update, not a sum over several.
    AdvImageClearDeltas(ctx());
    AdvLayerUpdate(ctx());
    EXPECT_GE(layer.lpImage->frame.shakeX, -2);
    EXPECT_LE(layer.lpImage->frame.shakeX, 1);
  }
  layer.lShakeDuration = 100;
  // The start lies 200 back against a duration of 100, so the next update finds the shake over
  // without the test having to sleep.
  layer.dwShakeStart = KuvtimeGetTime() - 200;
  AdvLayerUpdate(ctx());
  EXPECT_EQ(layer.dwFlags & ADV_LAYER_SHAKE, 0u);
  EXPECT_EQ(layer.lShakeAmplitude, 0);
}

TEST_F(Layers, AFinishedRemovalReleasesTheLayer) {
  AdvLayer& layer = Layer(3);
  const uint32_t sprite = layer.lpImage->hSprite;
  // The sprite moves from the image to the old-sprite field, which leaves the layer as a removal
  // in progress: an image without a sprite and a transition that still uses the old one.
  layer.hOldSprite = sprite;
  layer.lpImage->hSprite = 0;
  layer.lTransitionState = ADV_TRANSITION_REMOVE;
  const uint32_t handle = AdvLayerTransitionHandle(ctx(), 3);
  ASSERT_NE(handle, 0u);
  KuvSpriteSetTransition(KuvRenderGetActive(), 0, sprite, 0, KuvtimeGetTime(), 0, handle);
  AdvLayerUpdate(ctx());
  EXPECT_EQ(layer.lpImage, nullptr);
  EXPECT_EQ(layer.lTransitionState, 0);
  EXPECT_EQ(layer.hTransition, 0u);
}

TEST_F(Layers, OnlyLayersBelow64LeadChildren) {
  for (int parent : {3, 70}) {
    AdvLayer& p = Layer(parent);
    p.dwFlags |= ADV_LAYER_HAS_SLOTS;
    p.slots[0].dwType = ADV_SLOT_CHILD;
    p.slots[0].lSource = 6;
    // 503 or 570 is far enough from 0 that a child which follows its parent cannot stay at 0.
    p.lpImage->t.pos[0] = 500 + parent;
    Layer(6).lpImage->t.pos[0] = 0;
    AdvLayerUpdate(ctx());
    EXPECT_EQ(Layer(6).lpImage->t.pos[0] != 0, parent < 64) << parent;
    // Without this, layer 3 would still move layer 6 in the second pass and the check for parent
    // 70 would fail.
    p.dwFlags &= ~ADV_LAYER_HAS_SLOTS;
  }
}

}  // namespace
}  // namespace graphics_test
