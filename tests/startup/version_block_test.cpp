// The version block of a Windows executable: the strings of the first translation, and every
// malformed offset or length refused.
#include <gtest/gtest.h>

#include <functional>

#include "core/version_block.h"
#include "os/text.h"
#include "startup/pe_builder.h"

namespace {

using startup_test::BuildPe;
using startup_test::BuildVersionBlock;
using startup_test::VersionBlockSpec;

// Builds executables in memory, hands them to the version reader and compares the error code and
// the strings. Spec supplies one well-formed description. A test either changes that description
// before the block is built, which gives a valid file with other contents, or overwrites bytes of
// the finished image, which gives a broken one. The last test skips the executable and passes a
// bare block to the inner reader.
VersionBlockSpec Spec() {
  VersionBlockSpec spec;
  spec.strings = {{u"CompanyName", u"Maker/Label"},
                  {u"ProductName", u"ゲーム"},
                  {u"OriginalFilename", u"game.exe"},
                  {u"Comments", u"Edition FHD -RUBY"}};
  return spec;
}

// The vector's current size goes along with the data, so shrinking the vector is enough to imitate
// a truncated file.
AdvVersionError Read(const std::vector<uint8_t>& file, AdvVersionStrings* out) {
  return AdvVersionReadPe(file.data(), file.size(), out);
}

// Stores v with its low byte first, as PE fields are laid out. It overwrites bytes and never grows
// the vector, so at + 4 must not exceed the file size.
void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = (v >> (8 * i)) & 0xFF;
}

TEST(VersionBlock, ReadsTheStringsOfTheFirstTranslation) {
  AdvVersionStrings s;
  ASSERT_EQ(Read(BuildPe(BuildVersionBlock(Spec())), &s), AdvVersionError::kNone);
  EXPECT_EQ(s.get("CompanyName"), "Maker/Label");
  // The block holds UTF-16, but the reader hands strings out in code page 932, so the expected
  // text is converted as well.
  EXPECT_EQ(s.get("ProductName"), adv::os::utf8_to_cp932("ゲーム"));
  EXPECT_EQ(s.get("OriginalFilename"), "game.exe");
  EXPECT_EQ(s.get("Comments"), "Edition FHD -RUBY");
  // A name that is absent from the table reads as an empty string and is not an error.
  EXPECT_EQ(s.get("FileVersion"), "");
}

// The translation still says language 0x0411 and code page 0x04B0, which spells the table name
// "041104b0". A table called "040904b0" is therefore passed over, and the read succeeds with no
// strings.
TEST(VersionBlock, TableOfAnotherTranslationIsNotRead) {
  VersionBlockSpec spec = Spec();
  spec.table_name = u"040904b0";
  AdvVersionStrings s;
  ASSERT_EQ(Read(BuildPe(BuildVersionBlock(spec)), &s), AdvVersionError::kNone);
  EXPECT_EQ(s.get("CompanyName"), "");  // the start-up then reports the missing company name
}

TEST(VersionBlock, MissingTranslation) {
  VersionBlockSpec spec = Spec();
  spec.with_translation = false;
  AdvVersionStrings s;
  EXPECT_EQ(Read(BuildPe(BuildVersionBlock(spec)), &s), AdvVersionError::kNoTranslation);
}

TEST(VersionBlock, CorruptFilesAreRefused) {
  const std::vector<uint8_t> good = BuildPe(BuildVersionBlock(Spec()));
  // The optional header follows the 4-byte signature and the 20-byte file header. In a PE32 file
  // its data directories start at +96, so +96 + 20 is the size of the third one, the resources.
  // The section table starts at +224, and +20 within its first entry is the raw data offset.
  const size_t optional = startup_test::kPeOffset + 24;
  const struct {
    const char* name;
    // The lambdas written with [&] do not convert to a plain function pointer, hence
    // std::function.
    std::function<void(std::vector<uint8_t>&)> damage;
    // kNoBlock means that no version block could be reached through the headers and resource
    // directories. kBadBlock means that one was found but its sizes contradict each other or the
    // file. Cutting off the last 40 bytes counts as the first kind.
    AdvVersionError expected;
  } cases[] = {
      {"empty", [](auto& f) { f.clear(); }, AdvVersionError::kNoBlock},
      {"no MZ", [](auto& f) { f[0] = 'X'; }, AdvVersionError::kNoBlock},
      {"PE header past the end", [](auto& f) { Put32(f, 0x3C, 0xFFFFFFF0u); }, AdvVersionError::kNoBlock},
      {"cut inside the headers", [](auto& f) { f.resize(0x100); }, AdvVersionError::kNoBlock},
      {"unknown optional header", [&](auto& f) { f[optional] = 0x77; }, AdvVersionError::kNoBlock},
      {"resources larger than the section",
       [&](auto& f) { Put32(f, optional + 96 + 20, 0x7FFFFFFF); }, AdvVersionError::kNoBlock},
      {"section raw data past the end",
       [&](auto& f) { Put32(f, optional + 224 + 20, 0xFFFFFF00u); }, AdvVersionError::kNoBlock},
      {"no version type",
       [](auto& f) { Put32(f, startup_test::kResourceRaw + 16, 3); }, AdvVersionError::kNoBlock},
      {"directory pointing at itself",
       [](auto& f) { Put32(f, startup_test::kResourceRaw + 20, 0x80000000u); }, AdvVersionError::kNoBlock},
      {"entry count past the section",
       [](auto& f) {
         // These two bytes are the directory's count of numbered entries, which becomes 65535. At
         // 8 bytes each they would reach far beyond the section.
         f[startup_test::kResourceRaw + 14] = 0xFF;
         f[startup_test::kResourceRaw + 15] = 0xFF;
         // Changing the first entry's type from 16, the version type, keeps the search from ending
         // there and makes it follow the false count.
         Put32(f, startup_test::kResourceRaw + 16, 3);
       },
       AdvVersionError::kNoBlock},
      {"block size past the end",
       [](auto& f) { Put32(f, startup_test::kDataEntry + 4, 0x10000); }, AdvVersionError::kBadBlock},
      {"block length larger than the block",
       [](auto& f) { f[startup_test::kBlockStart] = 0xFF; f[startup_test::kBlockStart + 1] = 0xFF; },
       AdvVersionError::kBadBlock},
      {"block length below a header",
       [](auto& f) { f[startup_test::kBlockStart] = 2; f[startup_test::kBlockStart + 1] = 0; },
       AdvVersionError::kBadBlock},
      {"value longer than its node",
       [](auto& f) { f[startup_test::kBlockStart + 2] = 0xF0; f[startup_test::kBlockStart + 3] = 0x7F; },
       AdvVersionError::kBadBlock},
      {"cut inside the block", [](auto& f) { f.resize(f.size() - 40); }, AdvVersionError::kNoBlock},
  };
  for (const auto& c : cases) {
    // Each case damages its own copy, so the faults do not add up.
    std::vector<uint8_t> file = good;
    c.damage(file);
    AdvVersionStrings s;
    EXPECT_EQ(Read(file, &s), c.expected) << c.name;
  }
}

TEST(VersionBlock, ChildLengthPastItsParentIsRefused) {
  std::vector<uint8_t> block = BuildVersionBlock(Spec());
  // The first child (StringFileInfo) starts after the header and key (padded to 40) and the
  // 52-byte value.
  const size_t child = 40 + 52;
  // The child's length becomes 0x0FF0, or 4080 bytes, more than the whole block. The outer length
  // is left intact, so the child has to be checked against its parent.
  block[child] = 0xF0;
  block[child + 1] = 0x0F;
  AdvVersionStrings s;
  EXPECT_EQ(AdvVersionReadBlock(block.data(), block.size(), &s), AdvVersionError::kBadBlock);
}

}  // namespace
