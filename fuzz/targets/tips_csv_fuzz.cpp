// The tips dictionary: a CSV parsed into rows, their kana rows, the sort, and access marks taken
// from the front of the input and written back.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "text/tips_dictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  fuzz::Input in(data, size);
  const std::string marks = in.text(64);
  std::vector<AdvTipsRow> rows = AdvTipsCsvParse(reinterpret_cast<const char*>(in.rest()), in.rest_size());
  if (rows.size() > ADV_TIPS_ROW_LIMIT) std::abort();
  for (const AdvTipsRow& r : rows) {
    for (const std::string& column : r.columns)
      if (column.size() > ADV_TIPS_FIELD_LIMIT) std::abort();
    const int32_t kana = AdvTipsKanaRow(r.columns[1]);
    if (kana < -1 || kana > 9) std::abort();
  }
  AdvTipsSort(rows);
  AdvTipsMarksRead(rows, marks);
  const std::string bytes = AdvTipsMarksBytes(rows);
  if (bytes.size() > 2 * ADV_TIPS_SAVED_ROWS) std::abort();
  return 0;
}
