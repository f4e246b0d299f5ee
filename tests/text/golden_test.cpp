// A message composed on a small screen half revealed and fully revealed, compared with golden
// pictures: every channel within 2 of them. ADV_UPDATE_GOLDEN=1 writes the golden pictures.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kuv/core/backend.h"
#include "kuv/core/hooks.h"
#include "kuv/render/codec.h"
#include "message_fixture.h"

namespace message_test {
namespace {

// Returns the largest difference among the four 8-bit channels of two pixels: 0xFF102030 against
// 0xFF0E2033 differs by 0, 2, 0 and 3, so the result is 3.
int ChannelDiff(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int s = 0; s < 32; s += 8) worst = std::max(worst, std::abs(int((a >> s) & 255) - int((b >> s) & 255)));
  return worst;
}

// A file that cannot be opened gives an empty vector rather than an error.
std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class MessageGolden : public MessageTest {
 protected:
  void TearDown() override {
    // The fixture's own cleanup runs while the renderer is still up; render_stop comes last.
    MessageTest::TearDown();
    kuv::render_stop();
  }
  // A failed ASSERT leaves only this function, so the test goes on to its next picture.
  void Compare(const char* name) {
    AdvImageApplyAll(ctx());
    const kuv::Framebuffer f = kuv::render_compose();
    const std::filesystem::path dir = std::filesystem::path(ADV_BINARY_DIR) / "test_scratch" / "text";
    std::filesystem::create_directories(dir);
    const std::filesystem::path shot = dir / name;
    ASSERT_TRUE(kuv::write_png(shot.string(), f.pixels, f.width, f.height));
    const std::filesystem::path golden = std::filesystem::path(ADV_SOURCE_DIR) / "tests/golden/text" / name;
    if (std::getenv("ADV_UPDATE_GOLDEN")) {
      // The golden folder must already exist, since copy_file does not create it. Nothing is
      // compared in this mode.
      std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
      return;
    }
    // The new picture is read back from its file too, so both sides go through the same decoder.
    const std::vector<uint8_t> want_bytes = ReadFile(golden), got_bytes = ReadFile(shot);
    kuv::render::Image want, got;
    std::string error;
    ASSERT_TRUE(kuv::render::decode_image(want_bytes.data(), want_bytes.size(), false, want, error)) << golden;
    ASSERT_TRUE(kuv::render::decode_image(got_bytes.data(), got_bytes.size(), false, got, error));
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int worst = 0;
    // The sizes were found equal above, so one index fits both pictures.
    for (size_t i = 0; i < got.pixels.size(); ++i) worst = std::max(worst, ChannelDiff(got.pixels[i], want.pixels[i]));
    EXPECT_LE(worst, 2) << name;
  }
};

TEST_F(MessageGolden, AMessageHalfAndFullyRevealed) {
  kuv::render_start(160, 64);
  Program p;
  p.call("text_init", 0, {imm(16), imm(8), imm(24), imm(140), imm(36), imm(8), imm(4), imm(0)});
  p.call("text", 1, {none(), p.text("Ann"), p.text(U8(u8"あいうえおかきくけこさしすせそ")), imm(600)});
  p.end();
  Start(p);
  Frame();
  Frame(17);  // about half of 600 ms
  Compare("message_half.png");
  // With 17 frames taking about 300 ms, 30 more go well past the remaining half, so the reveal has
  // ended before the second picture.
  Frame(30);
  Compare("message_full.png");
}

}  // namespace
}  // namespace message_test
