// Access marks of group 0x12: the two bits (registered, new) of a File.dat file in the access
// flag table, or of a name outside File.dat in the flag byte of its AdvEntryFileList entry.
#include <cstring>

#include "core/access_data.h"
#include "core/context.h"
#include "core/system_data.h"
#include "core/task_data.h"
#include "platform/log.h"
#include "script/command.h"
#include "script/operands.h"

namespace {

enum { kGetAccessOperands = 8 };

// What a file operand names: a File.dat record, an entry of the list, or nothing.
struct AccessTarget {
  // At most one of record and entry gets set, as Resolve looks in the list only when File.dat has
  // no such name. -1 stands for no record because 0 is a valid one.
  int32_t record = -1;
  AdvAccessEntry* entry = nullptr;
  char name[33] = {};
};

// A table no longer than its header counts as empty, which also keeps the unsigned subtraction
// from wrapping.
uint32_t FileCount(const AdvContext* c) {
  const uint32_t size = c->tables.fileListSize;
  return size > ADV_TABLE_HEADER_SIZE ? (size - ADV_TABLE_HEADER_SIZE) / ADV_FILE_RECORD_SIZE : 0;
}

// A string operand is looked up by name, first in File.dat and then in the entry list; a plain
// number is a record index and must lie below FileCount. Whatever matches neither comes back with
// record -1 and a null entry. The name is filled for string operands only.
AccessTarget Resolve(AdvContext* c, uint32_t operand) {
  AccessTarget t;
  AdvTaskData* data = AdvTaskDataGet();
  if (operand & ADV_OPERAND_STRING_BIT) {
    AdvGetFileName(c, t.name, operand, false);
    t.record = AdvFileFind(&c->tables, t.name);
    if (t.record < 0 && data && data->tables.lpEntryFileList)
      t.entry = AdvEntryFileFind(*data->tables.lpEntryFileList, t.name);
  } else if (operand < FileCount(c)) {
    t.record = static_cast<int32_t>(operand);
  }
  return t;
}

AdvSystemTables* Tables() {
  AdvTaskData* data = AdvTaskDataGet();
  return data ? &data->tables : nullptr;
}

// The result is the OR over the named files, so list entries holding 1 and 2 together give 3. It
// tells that some file has a mark, not which one.
int GetAccess(AdvContext* c) {
  AdvArgs args(c);
  uint32_t operands[kGetAccessOperands];
  // All eight operands are popped before one is skipped, so unused places must still be pushed as
  // ADV_OPERAND_NONE.
  for (uint32_t& operand : operands) operand = static_cast<uint32_t>(args.Int());
  int32_t bits = 0;
  AdvSystemTables* tables = Tables();
  for (uint32_t operand : operands) {
    if (operand == ADV_OPERAND_NONE) continue;
    const AccessTarget t = Resolve(c, operand);
    if (t.record >= 0 && tables)
      bits |= AdvAccessFlagGet(*tables, static_cast<uint32_t>(t.record));
    else if (t.entry)
      bits |= t.entry->bFlag & 3;
  }
  AdvSetResult(c, bits);
  return 1;
}

// Only a string operand can add to the list: a number outside File.dat has no name to store and is
// ignored.
int EntryAccess(AdvContext* c) {
  const uint32_t operand = static_cast<uint32_t>(AdvArgs(c).Int());
  const AccessTarget t = Resolve(c, operand);
  AdvSystemTables* tables = Tables();
  if (t.record >= 0) {
    if (tables) AdvAccessFlagSet(*tables, static_cast<uint32_t>(t.record));
  } else if ((operand & ADV_OPERAND_STRING_BIT) && t.name[0] && tables && tables->lpEntryFileList) {
    // A name already listed stays as it is; a new one comes with both bits.
    AdvEntryFileAdd(*tables->lpEntryFileList, t.name);
  }
  return 1;
}

int UpdateAccess(AdvContext* c) {
  const uint32_t operand = static_cast<uint32_t>(AdvArgs(c).Int());
  const AccessTarget t = Resolve(c, operand);
  AdvSystemTables* tables = Tables();
  if (t.record >= 0) {
    if (tables) AdvAccessFlagClearNew(*tables, static_cast<uint32_t>(t.record));
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "update_access %d", t.record);
  } else if (t.entry) {
    // The complement is computed as an int, hence the cast back to a byte. The other bits of the
    // flag stay.
    t.entry->bFlag &= static_cast<uint8_t>(~ADV_ACCESS_NEW);
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "update_access '%s'", t.name);
  } else {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "update_access entry not file '%s'", t.name);
  }
  return 1;
}

int ClearAccess(AdvContext* c) {
  const uint32_t operand = static_cast<uint32_t>(AdvArgs(c).Int());
  const AccessTarget t = Resolve(c, operand);
  AdvSystemTables* tables = Tables();
  if (t.record >= 0) {
    if (tables) AdvAccessFlagClear(*tables, static_cast<uint32_t>(t.record));
  } else if (t.entry) {
    // This zeroes the whole byte, not just the two bits GetAccess reads, and the entry stays in
    // the list.
    t.entry->bFlag = 0;
  }
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x12000c, "get_access", GetAccess},
    {0x12000d, "entry_access", EntryAccess},
    {0x12000e, "update_access", UpdateAccess},
    {0x120028, "clear_access", ClearAccess},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
