// The five files: header, labels in Point.dat, File.dat order, Text.dat entries, Mem.dat words,
// scrambling and writing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "advasm/program.h"
#include "script/scramble.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t U32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

// Label n of Point.dat: the word at size - 4n; label 0 is offset 0.
uint32_t PointOffset(const Bytes& point, uint32_t n) { return n == 0 ? 0 : U32(point, point.size() - 4 * n); }

std::string Record(const Bytes& file, size_t n) {
  const char* p = reinterpret_cast<const char*>(file.data() + 16 + 32 * n);
  return std::string(p, strnlen(p, 32));
}

TEST(Tables, ScriptHeaderAndEntry) {
  advasm::Program p;
  p.set_stamp(0xCAFEF00D);
  p.nop();
  p.nop();
  advasm::Label start = p.label_here();
  p.end();
  p.set_entry(start);
  const advasm::CompiledFiles f = p.build();
  ASSERT_EQ(f.script.size(), 12u + 12u);
  EXPECT_EQ(std::string(f.script.begin(), f.script.begin() + 4), "Sv20");
  EXPECT_EQ(U32(f.script, 4), 0xCAFEF00Du);
  EXPECT_EQ(U32(f.script, 8), 12u + 8u);  // the entry is a file offset: 12 + label offset
  EXPECT_EQ(U32(f.script, 20), 0x00010015u);

  advasm::Program q;
  q.end();
  EXPECT_EQ(U32(q.build().script, 8), 12u);  // default entry: the first code word
}

// A jump goes to 12 + the label's Point.dat offset; label 0 is offset 0, i.e. byte 12.
TEST(Tables, LabelsResolveToTwelvePlusOffset) {
  advasm::Program p;
  advasm::Label later = p.label();       // number 1, placed after the code below
  advasm::Label first = p.label_here();  // number 2, offset 0
  p.jmp(later);
  p.jmp(advasm::Label::zero());
  p.jz(first, advasm::reg(0));
  p.bind(later);
  p.end();
  const advasm::CompiledFiles f = p.build();
  ASSERT_EQ(f.point.size(), 16u + 8u);
  EXPECT_EQ(U32(f.point, 12), 2u);  // label count
  // Code: jmp 1 (2 words), jmp 0 (2 words), jz 2 r0 (3 words), end: `later` is at offset 28.
  EXPECT_EQ(U32(f.script, 12 + 4), 1u);
  EXPECT_EQ(U32(f.script, 12 + 12), 0u);
  EXPECT_EQ(U32(f.script, 12 + 20), 2u);
  EXPECT_EQ(12 + PointOffset(f.point, 1), 12u + 28u);
  EXPECT_EQ(12 + PointOffset(f.point, 2), 12u);
  EXPECT_EQ(12 + PointOffset(f.point, 0), 12u);
  EXPECT_EQ(U32(f.script, 12 + 28), 0x00010015u);  // the word at 12 + offset of `later` is `end`
}

// Records sort by their 32 bytes compared unsigned; names are upper-cased, double-byte
// characters untouched; record numbers are filled into the code.
TEST(Tables, FileNamesSortedByUnsignedBytes) {
  advasm::Program p;
  const advasm::File kana = p.file("ｱ01");  // 0xB1: above every ASCII byte
  const advasm::File longer = p.file("bg01a");
  const advasm::File shorter = p.file("bg01");
  const advasm::File tsu = p.file("ツ.png");  // 0x83 0x63: the trail byte is a lower-case 'c'
  const advasm::File digit = p.file("01");
  EXPECT_EQ(p.file("BG01").id, shorter.id);  // upper-cased names are the same record
  p.push(kana);
  p.push(longer);
  p.push(shorter);
  p.push(tsu);
  p.push(digit);
  const advasm::CompiledFiles f = p.build();
  // Record 0 is left empty ("no file"); the names follow it in order.
  ASSERT_EQ(f.file.size(), 16u + 6 * 32u);
  EXPECT_EQ(U32(f.file, 12), 6u);
  const std::string expected[] = {"", "01", "BG01", "BG01A",
                                  "\x83"
                                  "c.PNG",
                                  "\xB1"
                                  "01"};
  for (size_t n = 0; n < 6; ++n) EXPECT_EQ(Record(f.file, n), expected[n]) << n;
  for (size_t n = 0; n + 1 < 6; ++n)
    EXPECT_LT(std::memcmp(f.file.data() + 16 + 32 * n, f.file.data() + 48 + 32 * n, 32), 0);
  const uint32_t pushed[] = {5, 3, 2, 4, 1};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(U32(f.script, 12 + 8 * i + 4), pushed[i]) << i;
  EXPECT_EQ(p.file_number("bg01a"), 3u);
}

TEST(Tables, FileNamesThatDoNotFitAreRefused) {
  advasm::Program p;
  EXPECT_THROW(p.file(""), advasm::Error);
  EXPECT_THROW(p.file(std::string(32, 'a')), advasm::Error);
  EXPECT_NO_THROW(p.file(std::string(31, 'a')));
  EXPECT_THROW(p.file("あいうえおかきくけこさしすせそし"), advasm::Error);  // 32 bytes in CP932
  EXPECT_THROW(p.file("\xF0\x9F\x98\x80"), advasm::Error);                  // no CP932 form
}

TEST(Tables, TextOffsetsAndNumbers) {
  advasm::Program p;
  const advasm::Text a = p.text("abc");
  const advasm::Text b = p.text("こんにちは");
  const advasm::Text c = p.text("", 9);
  const advasm::Text d = p.text("x");
  EXPECT_EQ(a.offset, 16u);
  EXPECT_EQ(a.number, 0u);
  EXPECT_EQ(b.offset, 16u + 4 + 4);
  EXPECT_EQ(b.number, 1u);
  EXPECT_EQ(c.offset, b.offset + 4 + 11);
  EXPECT_EQ(c.number, 9u);
  EXPECT_EQ(d.offset, c.offset + 5);
  EXPECT_EQ(d.number, 10u);  // numbering goes on after the highest given
  p.push(b);
  const advasm::CompiledFiles f = p.build();
  EXPECT_EQ(U32(f.text, 12), 11u);  // the count covers every number
  EXPECT_EQ(U32(f.text, b.offset), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.text.data() + b.offset + 4)),
            "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd");
  EXPECT_EQ(U32(f.text, c.offset), 9u);
  EXPECT_EQ(f.text[c.offset + 4], 0);
  EXPECT_EQ(f.text.size(), d.offset + 6u);
  EXPECT_EQ(U32(f.script, 16), b.offset);  // the operand is the entry's byte offset
  EXPECT_THROW(p.text_cp932(std::string("a\0b", 3)), advasm::Error);
}

TEST(Tables, MemWords) {
  advasm::Program p;
  EXPECT_EQ(p.mem_words({1, -2}), 0u);
  EXPECT_EQ(p.mem_words({0x30000}), 2u);
  const advasm::CompiledFiles f = p.build();
  ASSERT_EQ(f.mem.size(), 16u + 12u);
  EXPECT_EQ(U32(f.mem, 12), 3u);
  EXPECT_EQ(U32(f.mem, 16), 1u);  // word 4 from the start of the file is index 0
  EXPECT_EQ(U32(f.mem, 20), 0xFFFFFFFEu);
  EXPECT_EQ(U32(f.mem, 24), 0x30000u);
}

advasm::Program Sample() {
  advasm::Program p;
  p.text("テキスト");
  p.text("second");
  p.file("bg01");
  p.file("ev02b");
  p.mem_words({1, 2, 3, 4, 5});
  advasm::Label a = p.label_here();
  p.label_here();
  p.jmp(a);
  return p;
}

TEST(Tables, ScrambledTablesUnscrambleToThePlainOnes) {
  const advasm::CompiledFiles plain = Sample().build();
  advasm::Program s = Sample();
  s.set_scrambled(true);
  const advasm::CompiledFiles scrambled = s.build();
  EXPECT_EQ(scrambled.script, plain.script);  // the code file has no scrambled form
  const Bytes advasm::CompiledFiles::*tables[] = {&advasm::CompiledFiles::text, &advasm::CompiledFiles::file,
                                                  &advasm::CompiledFiles::point, &advasm::CompiledFiles::mem};
  for (auto table : tables) {
    Bytes t = scrambled.*table;
    const Bytes& want = plain.*table;
    ASSERT_EQ(t.size(), want.size());
    EXPECT_EQ(t[0], '$');
    EXPECT_EQ(want[0], 0);
    EXPECT_NE(t, want);
    EXPECT_TRUE(std::equal(t.begin() + 1, t.begin() + 16, want.begin() + 1));  // the rest of the header stays plain
    AdvDataUnscramble(t.data() + 16, t.size() - 16);
    t[0] = 0;
    EXPECT_EQ(t, want);
  }
  advasm::Program one = Sample();
  one.set_scrambled(advasm::Table::Point, true);
  const advasm::CompiledFiles f = one.build();
  EXPECT_EQ(f.point[0], '$');
  EXPECT_EQ(f.text, plain.text);
}

Bytes ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(Tables, WriteCreatesTheFiveFiles) {
  const std::filesystem::path dir = std::filesystem::path(ADV_BINARY_DIR) / "test_output" / "advasm_write" / "game";
  std::filesystem::remove_all(dir.parent_path());
  const advasm::Program p = Sample();
  p.write(dir);
  const advasm::CompiledFiles f = p.build();
  EXPECT_EQ(ReadAll(dir / "Script.src"), f.script);
  EXPECT_EQ(ReadAll(dir / "Text.dat"), f.text);
  EXPECT_EQ(ReadAll(dir / "File.dat"), f.file);
  EXPECT_EQ(ReadAll(dir / "Point.dat"), f.point);
  EXPECT_EQ(ReadAll(dir / "Mem.dat"), f.mem);
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) entries += e.is_regular_file();
  EXPECT_EQ(entries, 5u);  // no temporary file is left behind

  advasm::Program bad;
  bad.label();  // never placed
  const std::filesystem::path none = dir.parent_path() / "bad";
  EXPECT_THROW(bad.write(none), advasm::Error);
  EXPECT_FALSE(std::filesystem::exists(none));
}

}  // namespace
