/*
 * Checks the tips dictionary from CSV text to saved marks: fields are dealt into rows of four
 * columns, a reading is mapped to its kana row, rows are sorted by reading, and the two marks of a
 * row are read from and written to a string of digits. Japanese input passes through Sjis first,
 * because the code under test works on Shift_JIS bytes. The tests share no state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sjis_text.h"
#include "text/tips_dictionary.h"

namespace {

std::vector<AdvTipsRow> Parse(const std::string& csv) { return AdvTipsCsvParse(csv.data(), csv.size()); }
std::string Sjis(const char8_t* utf8) { return AdvUtf8ToSjis(reinterpret_cast<const char*>(utf8)); }

TEST(TipsCsv, FieldsFillFourColumnsRegardlessOfLinesAndLeftoversDrop) {
  // Nine fields: a to d fill row 0, e to h fill row 1, and i cannot complete a third row. lNumber
  // counts loaded rows from 0.
  const std::vector<AdvTipsRow> rows = Parse("a,b,c\r\nd,e,f,g,h\r\ni");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].columns[3], "d");
  EXPECT_EQ(rows[1].columns[0], "e");
  EXPECT_EQ(rows[1].columns[3], "h");
  EXPECT_EQ(rows[1].lNumber, 1);
}

TEST(TipsCsv, FieldRules) {
  const std::string dq = Sjis(u8"あ");
  const struct {
    std::string field;
    std::string loaded;
  } cases[] = {
      {" abc", "abc"},                    // spaces before a quote or double-byte character drop
      {"\"  a b\"", "  a b"},             // after a quote they stay
      {"a b", "ab"},
      {"a\bb", "ab"},
      {dq + " x", dq + " x"},             // after a double-byte character they stay
      {"x//note,y\r\nz", "xz"},           // a comment cuts the rest of its line, commas included
      {"\"a", "a"},                        // quotes are dropped and do not protect commas
      {"", ""},
  };
  for (const auto& c : cases) {
    // The three extra fields complete exactly one row. In the comment case the cut takes the line
    // break with it, so z joins the x instead of starting a new field.
    const std::vector<AdvTipsRow> rows = Parse(c.field + ",k,t,u");
    ASSERT_EQ(rows.size(), 1u) << c.field;
    EXPECT_EQ(rows[0].columns[0], c.loaded) << c.field;
    EXPECT_EQ(rows[0].columns[1], "k") << c.field;
  }
}

TEST(TipsCsv, QuotesDoNotProtectCommasAndLineBreaksEndFields) {
  const std::vector<AdvTipsRow> rows = Parse("\"a,b\",c\r\nd\r\n,e,f,g");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].columns[0], "a");
  EXPECT_EQ(rows[0].columns[1], "b");
  EXPECT_EQ(rows[0].columns[2], "c");
  EXPECT_EQ(rows[0].columns[3], "d");
  EXPECT_EQ(rows[1].columns[0], "");  // a line that starts with a comma starts with an empty field
  EXPECT_EQ(rows[1].columns[1], "e");
}

TEST(TipsCsv, LongFieldsAreCutAndALeadByteAtTheEndIsKept) {
  // 0x82 opens a two-byte Shift_JIS character, but the data ends there. The excess of the 5000
  // bytes is discarded, not carried into the next column.
  const std::vector<AdvTipsRow> rows = Parse(std::string(5000, 'x') + ",b,c,\x82");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].columns[0].size(), static_cast<size_t>(ADV_TIPS_FIELD_LIMIT));
  EXPECT_EQ(rows[0].columns[3], "\x82");
}

// Rows run from 0 for あ to 9 for わ. Voiced, half-voiced, small and katakana forms share the row of
// their plain hiragana; a first character that is not kana gives -1.
TEST(TipsKana, RowOfTheReadingsFirstCharacter) {
  const struct {
    const char8_t* reading;
    int32_t row;
  } cases[] = {
      {u8"あさ", 0}, {u8"かな", 1}, {u8"ガス", 1}, {u8"ん", 9}, {u8"ヲ", 9},
      {u8"ゃ", 7},   {u8"ぱ", 5},   {u8"12", -1}, {u8"漢字", -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AdvTipsKanaRow(Sjis(c.reading)), c.row) << reinterpret_cast<const char*>(c.reading);
}

TEST(TipsSort, AscendingByReadingStableAndRepeatable) {
  std::vector<AdvTipsRow> rows =
      Parse(Sjis(u8"a,さ,,,b,あい,,,c,あ,,,d,B,,,e,A,,,f,あ,,,"));
  ASSERT_EQ(rows.size(), 6u);
  AdvTipsSort(rows);
  std::string order;
  for (const AdvTipsRow& r : rows) order += r.columns[0];
  EXPECT_EQ(order, "edcfba");  // "A" < "B" < "あ" < "あい" < "さ"; equal keys keep load order
  // e was the fifth row loaded and keeps its number 4: sorting does not renumber.
  EXPECT_EQ(rows[0].lNumber, 4);
  AdvTipsSort(rows);
  std::string again;
  for (const AdvTipsRow& r : rows) again += r.columns[0];
  EXPECT_EQ(again, order);
}

TEST(TipsMarks, TwoDigitsPerRowAndShortFilesLeaveTheRest) {
  std::vector<AdvTipsRow> rows = Parse("a,b,c,d,e,f,g,h,i,j,k,l");
  AdvTipsMarksRead(rows, "1203" "9");
  EXPECT_EQ(rows[0].bMark1, 1);
  EXPECT_EQ(rows[0].bMark2, 2);
  EXPECT_EQ(rows[1].bMark1, 0);
  EXPECT_EQ(rows[1].bMark2, 3);
  EXPECT_EQ(rows[2].bMark1, 0);  // one byte is not a row
  rows[2].bMark1 = 7;
  EXPECT_EQ(AdvTipsMarksBytes(rows), "120370");
  // The five rows past the saved count get no digits.
  rows.resize(ADV_TIPS_SAVED_ROWS + 5);
  EXPECT_EQ(AdvTipsMarksBytes(rows).size(), 2u * ADV_TIPS_SAVED_ROWS);
}

}  // namespace
