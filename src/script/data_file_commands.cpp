// Group 0x12, script data files: open_file parses a comma-separated table once; read_file,
// set_file_pointer and file_string read it; close_file frees it. The script holds a handle
// number; every command looks it up in the context's data-file list before use.

#include <cstring>
#include <vector>

#include "core/context.h"
#include "platform/list.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "script/command.h"
#include "script/data_files.h"
#include "script/file_commands.h"
#include "script/script_tables.h"
#include "script/value_stack.h"
#include "script/variables.h"
#include "util/sjis.h"

namespace {

// Larger files are refused: a table of values is never this big.
constexpr uint32_t kMaxFileSize = 32u << 20;

// Shared by every context in the process. It only counts up, so the number of a closed file does
// not come back until the counter has wrapped.
uint32_t g_last_handle = 0;

// Linear search by handle number. Zero is refused at once because it is what open_file returns on
// failure, and a missing list counts as no open files.
AdvDataFile* Find(AdvContext* ctx, uint32_t handle) {
  if (handle == 0 || !ctx->dataFiles) return nullptr;
  const int count = KuvListGetDataCount(ctx->dataFiles, ADV_TAG_DATA_FILE);
  for (int i = 0; i < count; ++i) {
    auto* file = static_cast<AdvDataFile*>(KuvListGetData(ctx->dataFiles, ADV_TAG_DATA_FILE, i));
    if (file && file->handle == handle) return file;
  }
  return nullptr;
}

// A nonzero number that no open file holds.
uint32_t NewHandle(AdvContext* ctx) {
  // After 0xFFFFFFFF the increment gives 0, which is skipped; the next try is 1, and so on past
  // numbers still in use.
  do {
    ++g_last_handle;
  } while (g_last_handle == 0 || Find(ctx, g_last_handle));
  return g_last_handle;
}

// Only logs a miss. Setting a result for the script is left to the caller, and read_file alone
// does so.
AdvDataFile* FindOrLog(AdvContext* ctx, uint32_t handle, const char* line) {
  AdvDataFile* file = Find(ctx, handle);
  if (!file) KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", line);
  return file;
}

// The buffer goes first because its pointer lives in the record. The list is not touched, so the
// record must already be off it, or never have been on it.
void Free(AdvDataFile* file) {
  KuvMemoryFree(file->lpBuffer);
  KuvMemoryFree(file);
}

// open_file file
int CmdOpenFile(AdvContext* ctx) {
  AdvArgs args(ctx);
  const AdvFileName name = args.FileName(false);
  // Set before anything can fail, so each early return below leaves 0 as the script's result; only
  // the last step replaces it with the handle.
  AdvSetResult(ctx, 0);
  auto* file = static_cast<AdvDataFile*>(KuvMemoryAlloc(sizeof(AdvDataFile), 1));
  if (!file) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "open_file handle create error");
    return 1;
  }
  std::vector<char> bytes;
  if (!AdvReadEntry(name.c_str(), &bytes, kMaxFileSize)) {
    KuvMemoryFree(file);
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "open_file error : %s", name.c_str());
    return 1;
  }
  uint32_t value_size = 0;
  const std::vector<uint8_t> block = AdvDataFileParse(bytes.data(), bytes.size(), &value_size);
  file->lpBuffer = static_cast<uint8_t*>(KuvMemoryAlloc(static_cast<uint32_t>(block.size()), 1));
  if (!file->lpBuffer) {
    KuvMemoryFree(file);
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "open_file handle create error");
    return 1;
  }
  // An empty vector may give a null data pointer, which memcpy must not receive even for zero
  // bytes.
  if (!block.empty()) std::memcpy(file->lpBuffer, block.data(), block.size());
  file->dwPosition = 0;
  file->dwTotalSize = static_cast<uint32_t>(block.size());
  file->dwValueSize = value_size;
  // The record is not listed yet, so the search for a free number compares it only with files
  // already open.
  file->handle = NewHandle(ctx);
  // On failure the list does not own the record, so it is freed here directly.
  if (!ctx->dataFiles || !KuvListPush(ctx->dataFiles, file, ADV_TAG_DATA_FILE)) {
    Free(file);
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "open_file handle create error");
    return 1;
  }
  AdvSetResult(ctx, static_cast<int32_t>(file->handle));
  return 1;
}

// read_file handle, start index, count
int CmdReadFile(AdvContext* ctx) {
  AdvArgs args(ctx);
  const uint32_t handle = static_cast<uint32_t>(args.Int());
  const int32_t start = args.Int();
  const int32_t count = args.Int();
  AdvDataFile* file = FindOrLog(ctx, handle, "read_file not handle");
  if (!file) {
    AdvSetResult(ctx, 0);
    return 1;
  }
  // Computed in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and pass the
  // check below.
  const int64_t end = int64_t(file->dwPosition) + 4 * int64_t(count);
  // All or nothing: a refused read copies no value and leaves the position alone. With start 250,
  // a count of 6 ends at 256 and passes, while 7 is refused.
  if (start < 0 || count < 0 || int64_t(start) + count > ADV_DATA_FILE_READ_WORDS ||
      end > int64_t(file->dwValueSize)) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "read_file eof");
    AdvSetResult(ctx, 0);
    return 1;
  }
  const uint8_t* p = file->lpBuffer + file->dwPosition;
  // Built byte by byte, so neither the host's byte order nor the alignment of the position
  // matters. Bytes 0C 01 00 00 give 268.
  for (int32_t i = 0; i < count; ++i, p += 4) {
    ctx->tempMemory[start + i] = static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 |
                                                      uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
  }
  // The check above keeps the end within the 32-bit value size, so the cast loses nothing.
  file->dwPosition = static_cast<uint32_t>(end);
  AdvSetResult(ctx, 1);
  return 1;
}

// close_file handle
int CmdCloseFile(AdvContext* ctx) {
  AdvArgs args(ctx);
  AdvDataFile* file = FindOrLog(ctx, static_cast<uint32_t>(args.Int()), "close_file not handle");
  if (!file) return 1;
  // Unlink before freeing, or a later lookup would read the handle of a freed record.
  KuvListRemove(ctx->dataFiles, file);
  Free(file);
  return 1;
}

// set_file_pointer handle, offset (in values), origin. The new position is not checked here:
// read_file refuses a position outside the value area.
int CmdSetFilePointer(AdvContext* ctx) {
  AdvArgs args(ctx);
  const uint32_t handle = static_cast<uint32_t>(args.Int());
  // Unsigned on purpose of the arithmetic: an offset of -1 becomes 0xFFFFFFFC, and adding that to
  // position 12 wraps to 8, one value back.
  const uint32_t offset = 4u * static_cast<uint32_t>(args.Int());
  const int32_t origin = args.Int();
  AdvDataFile* file = FindOrLog(ctx, handle, "set_file_pointer not handle");
  if (!file) return 1;
  switch (origin) {
    case 0: file->dwPosition = offset; break;
    case 1: file->dwPosition += offset; break;
    case 2: file->dwPosition = file->dwTotalSize + offset; break;
    default: break;
  }
  return 1;
}

// file_string handle, text reference, destination
int CmdFileString(AdvContext* ctx) {
  AdvArgs args(ctx);
  const uint32_t handle = static_cast<uint32_t>(args.Int());
  const uint32_t reference = static_cast<uint32_t>(args.Int());
  const uint32_t destination = static_cast<uint32_t>(args.Int());
  AdvDataFile* file = FindOrLog(ctx, handle, "file_string not handle");
  if (!file) return 1;
  const uint32_t n = destination & ADV_OPERAND_NONE;
  if (n >= ADV_STRING_VARIABLE_COUNT) return 1;
  // The entry and its bytes must lie inside the pool.
  const uint64_t pool = file->dwTotalSize - file->dwValueSize;
  // The reference is a value that read_file delivered for a quoted field; without the flag bit it
  // is a byte offset into the pool. The sums below are 64-bit and cannot wrap.
  const uint64_t offset = reference & ~ADV_DATA_FILE_TEXT_BIT;
  // The two length bytes must be inside the pool before they are read; the second check then
  // covers the text itself.
  if (offset + 2 > pool) return 1;
  const uint8_t* entry = file->lpBuffer + file->dwValueSize + offset;
  const uint32_t length = uint32_t(entry[0]) | uint32_t(entry[1]) << 8;
  if (offset + 2 + length > pool) return 1;
  // Pool entries have no terminator, so the length is passed along, and the copy is limited to the
  // variable's size.
  AdvSjisCopyCut(ctx->stringVariables[n], ADV_STRING_VARIABLE_SIZE, reinterpret_cast<const char*>(entry + 2), length);
  return 1;
}

// Each handler returns 1 even when it fails; the script learns of a failure through the result, if
// the command sets one, and the log.
const AdvCommandEntry kCommands[] = {
    {0x12001e, "open_file", CmdOpenFile},
    {0x12001f, "read_file", CmdReadFile},
    {0x120020, "close_file", CmdCloseFile},
    {0x120021, "set_file_pointer", CmdSetFilePointer},
    {0x120022, "file_string", CmdFileString},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
