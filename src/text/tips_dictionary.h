// The tips dictionary: a glossary CSV of four text columns loaded into one process-wide table,
// with the kana row of every entry's reading and two access marks per row kept in an access file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum {
  ADV_TIPS_COLUMNS = 4,
  ADV_TIPS_FIELD_LIMIT = 2046,     // bytes kept of one field (it must fit a string variable)
  ADV_TIPS_ROW_LIMIT = 65536,      // rows kept of one file
  ADV_TIPS_SAVED_ROWS = 4096,      // rows whose marks the access file holds
};

struct AdvTipsRow {
  int32_t lNumber = 0;             // index at load time; moves with the row when sorted
  std::string columns[ADV_TIPS_COLUMNS];
  int32_t lKanaRow = 0;            // 0..9 for the kana rows of column 2's first character, -1 none
  uint8_t bMark1 = 0, bMark2 = 0;
};

struct AdvTipsTable {
  std::vector<AdvTipsRow> rows;
  std::string accessFile;          // the access file named by the last load
};
AdvTipsTable& AdvTipsTableGet();

// The rows of a CSV: fields taken in order into columns 1..4, a row per four fields; the fields
// left over at the end are dropped. Fields past ADV_TIPS_FIELD_LIMIT bytes are cut, rows past
// ADV_TIPS_ROW_LIMIT dropped.
std::vector<AdvTipsRow> AdvTipsCsvParse(const char* data, size_t size);
// The kana row (0..9) of a reading's first character, -1 when it is in no kana table.
int32_t AdvTipsKanaRow(const std::string& reading);
// Orders the rows ascending by column 2, double-byte characters compared as one 16-bit code.
void AdvTipsSort(std::vector<AdvTipsRow>& rows);
// Sets the rows' marks from an access file's bytes (two per row, each mark + 0x30).
void AdvTipsMarksRead(std::vector<AdvTipsRow>& rows, const std::string& bytes);
// The access file's bytes for the first ADV_TIPS_SAVED_ROWS rows.
std::string AdvTipsMarksBytes(const std::vector<AdvTipsRow>& rows);
