// Regression of a fuzz finding (fuzz/regressions/image_png/text_chunk_claims_1600mb.png): a
// 150-byte PNG whose tEXt chunk claims 0x62626262 bytes made the decoder ask for a 1.6 GB chunk
// buffer. The decode fails and the process's peak memory does not jump (the sanitizer build
// touches what it allocates, so the jump shows there).
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kuv/render/codec.h"
#include "render_support.h"

namespace {

TEST(PngDecoder, AChunkLongerThanTheFileAllocatesNothingLarge) {
  std::ifstream in(std::string(ADV_SOURCE_DIR) + "/fuzz/regressions/image_png/text_chunk_claims_1600mb.png",
                   std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 100u);
  const long before = render_test::peak_kilobytes();
  kuv::render::Image image;
  std::string error;
  EXPECT_FALSE(kuv::render::decode_png(bytes.data(), bytes.size(), false, image, error));
  EXPECT_TRUE(image.pixels.empty());
  EXPECT_LT(render_test::peak_kilobytes() - before, 256 * 1024);
}

}  // namespace
