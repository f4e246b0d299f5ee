// The tips dictionary commands of group 0x12: load the CSV, read cells and marks, search, sort
// and store the marks in the access file (which lives in the save folder).

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/sjis_text.h"
#include "os/file.h"
#include "platform/log.h"
#include "script/command.h"
#include "script/file_commands.h"
#include "script/script_paths.h"
#include "script/value_stack.h"
#include "text/tips_dictionary.h"
#include "util/sjis.h"

namespace {

// Marks an operand that names a string variable, with the number in the other bits: 0x10000005 is
// variable 5.
constexpr uint32_t kStringVariableBit = 0x10000000;
constexpr uint32_t kCsvSizeLimit = 16u << 20;

// The access file's marks, when the file is there.
void ReadMarks(AdvTipsTable& table) {
  const std::string path = AdvSaveFolderTarget(table.accessFile.c_str());
  std::string bytes;
  // With no path or no readable file the marks stay as the parse left them, at 0.
  if (!path.empty() && adv::os::read_whole_file(path.c_str(), &bytes)) AdvTipsMarksRead(table.rows, bytes);
}

// Kana rows in row order; an empty reading stops with an error line, leaving the rest at 0.
bool SetKanaRows(AdvTipsTable& table, const char* name) {
  for (size_t i = 0; i < table.rows.size(); ++i) {
    AdvTipsRow& row = table.rows[i];
    if (row.columns[1].empty()) {
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "tips_csv error line %d : %s", static_cast<int>(i), name);
      return false;
    }
    // A reading outside the kana tables gives -1 and isn't an error; just an empty one stops the
    // load.
    row.lKanaRow = AdvTipsKanaRow(row.columns[1]);
  }
  return true;
}

// Returns 1 on failure too; the script learns the outcome from the result, which is the row count
// or 0. An unreadable CSV leaves the earlier rows in place, while one without a full row empties
// the table.
int CmdTipsCsvRead(AdvContext* context) {
  AdvArgs args(context);
  const AdvFileName name = args.FileName(false);
  AdvTipsTable& table = AdvTipsTableGet();
  // Must be set before ReadMarks, which builds its path from this name.
  table.accessFile = args.Text().text;
  std::vector<char> bytes;
  if (!AdvReadEntry(name.c_str(), &bytes, kCsvSizeLimit)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "tips_csv_read error : %s", name.c_str());
    AdvSetResult(context, 0);
    return 1;
  }
  table.rows = AdvTipsCsvParse(bytes.data(), bytes.size());
  if (table.rows.empty()) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "tips_csv_read error : %s", name.c_str());
    AdvSetResult(context, 0);
    return 1;
  }
  // Needs the parsed rows to write into. Running before SetKanaRows, it fills in the marks even
  // when an empty reading makes the command give 0.
  ReadMarks(table);
  if (!SetKanaRows(table, name.c_str())) {
    AdvSetResult(context, 0);
    return 1;
  }
  const int32_t count = static_cast<int32_t>(table.rows.size());
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "tips_csv_read [%s] %d", name.c_str(), count);
  AdvSetResult(context, count);
  return 1;
}

// Row N of the table, or null.
AdvTipsRow* Row(int32_t n) {
  // The pointer goes into the live vector: a load replaces the rows and a sort puts another entry
  // behind it, so don't keep it beyond one command.
  std::vector<AdvTipsRow>& rows = AdvTipsTableGet().rows;
  return n >= 0 && static_cast<size_t>(n) < rows.size() ? &rows[n] : nullptr;
}

// Columns 4, 5 and 6 read the kana row and the marks; any other column gives VALUE.
int32_t RowValue(const AdvTipsRow& row, int32_t column, int32_t value) {
  switch (column) {
    case 4: return row.lKanaRow;
    case 5: return row.bMark1;
    case 6: return row.bMark2;
    default: return value;
  }
}

// Appends TEXT to string variable N, cut where it would not fit.
void AppendTo(AdvContext* context, uint32_t n, const std::string& text) {
  char* destination = AdvGetVarString(context, n);
  // The bound leaves at least one byte of room in the variable even when it is full, so the size
  // passed on is never 0.
  const size_t used = strnlen(destination, ADV_STRING_VARIABLE_SIZE - 1);
  AdvSjisCopyCut(destination + used, ADV_STRING_VARIABLE_SIZE - used, text.data(), text.size());
}

// The result is a number in each case: the kana row or a mark for columns 4 to 6, otherwise the
// load index. Text of columns 0 to 3 is added to the string variable's content, so a script that
// wants the text alone must empty the variable first.
int CmdTipsCsvGet(AdvContext* context) {
  AdvArgs args(context);
  const int32_t n = args.Int();
  const int32_t column = args.Int();
  const int32_t third = args.Int();
  const AdvTipsRow* row = Row(n);
  if (!row) {
    AdvSetResult(context, 0);
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "tips_csv_get error : %d %d %d", n, column, third);
    return 1;
  }
  AdvSetResult(context, RowValue(*row, column, row->lNumber));
  const uint32_t operand = static_cast<uint32_t>(third);
  if (!(operand & kStringVariableBit)) return 1;
  if (column >= 0 && column < ADV_TIPS_COLUMNS) {
    AppendTo(context, operand & ~kStringVariableBit, row->columns[column]);
  } else if (column < 4 || column > 6) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "tips_csv_get dic_no %d [%d]", n, row->lNumber);
  }
  return 1;
}

// Exact match on the first column, first hit wins. The result is the row's present position, not
// lNumber, so it suits tips_csv_get until the next sort or load.
int CmdTipsCsvSearch(AdvContext* context) {
  const std::string text = AdvArgs(context).Text().text;
  const std::vector<AdvTipsRow>& rows = AdvTipsTableGet().rows;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].columns[0] != text) continue;
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "tips_csv_search %d [%s]", static_cast<int>(i), text.c_str());
    AdvSetResult(context, static_cast<int32_t>(i));
    return 1;
  }
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "tips_csv_search not found [%s]", text.c_str());
  AdvSetResult(context, -1);
  return 1;
}

// Positions found earlier no longer hold after this; lNumber still tells each row's load index.
int CmdTipsCsvSort(AdvContext*) {
  AdvTipsSort(AdvTipsTableGet().rows);
  return 1;
}

int CmdTipsAccSet(AdvContext* context) {
  AdvArgs args(context);
  const int32_t n = args.Int();
  const int32_t mark = args.Int();
  const int32_t value = args.Int();
  // Without a loaded table the script's result is left untouched.
  if (AdvTipsTableGet().rows.empty()) return 1;
  AdvTipsRow* row = Row(n);
  if (!row) {
    static const AdvSjisText kRange(u8"tips_acc_set : 範囲オーバーです[%d]");
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kRange.c_str(), n);
    AdvSetResult(context, -1);
    return 1;
  }
  // Marks 5 and 6 match the column numbers of tips_csv_get; 0 and 1 are short forms. Another
  // number changes nothing yet gives 0. The value keeps its low 8 bits, so 256 stores 0.
  if (mark == 0 || mark == 5) row->bMark1 = static_cast<uint8_t>(value);
  if (mark == 1 || mark == 6) row->bMark2 = static_cast<uint8_t>(value);
  AdvSetResult(context, 0);
  return 1;
}

// Changes made by tips_acc_set stay in memory until this runs. The script's result isn't set.
int CmdTipsAccSave(AdvContext*) {
  const AdvTipsTable& table = AdvTipsTableGet();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "tips_acc_save [%s]", table.accessFile.c_str());
  const std::string path = AdvSaveFolderTarget(table.accessFile.c_str());
  if (path.empty()) return 1;
  const std::string bytes = AdvTipsMarksBytes(table.rows);
  adv::os::write_file_atomic(path.c_str(), bytes.data(), bytes.size());  // a failed write leaves the old file
  return 1;
}

// The upper bits hold the group: 0x120052 is group 0x12, command 0x52.
const AdvCommandEntry kCommands[] = {
    {0x120052, "tips_csv_read", CmdTipsCsvRead},     {0x120053, "tips_csv_get", CmdTipsCsvGet},
    {0x120054, "tips_csv_search", CmdTipsCsvSearch}, {0x120055, "tips_csv_sort", CmdTipsCsvSort},
    {0x120056, "tips_acc_set", CmdTipsAccSet},       {0x120057, "tips_acc_save", CmdTipsAccSave},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
