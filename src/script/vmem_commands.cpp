// Group 0x12, vmem: the script's numbered byte blocks and string maps. Values are little endian
// at any byte offset; every access is checked against its block, and an invalid one is silent
// (gets give 0, sets do nothing).
#include <unistd.h>

#include <cstring>
#include <string>

#include "os/file.h"
#include "platform/file.h"
#include "platform/log.h"
#include "save/save_folder.h"
#include "script/command.h"
#include "script/ini_commands.h"
#include "script/operands.h"
#include "script/script_tables.h"
#include "script/value_stack.h"
#include "script/variables.h"
#include "script/vmem.h"

namespace {

// Bytes of the buffer that vmem_set_str leaves for a text, terminator included.
constexpr size_t kTextLimit = 4096;

// Builds the value from the lowest byte up, so 34 12 (hex) read with width 2 gives 0x1234 on any
// host. Narrow values are not sign-extended: a byte FF reads as 255. The cast before the shift
// keeps the top byte of a 4-byte value out of signed arithmetic.
uint32_t Load(const uint8_t* p, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

// Stores the low bytes and drops the rest: 0x1FF with width 1 writes FF.
void Save(uint8_t* p, int width, uint32_t v) {
  for (int i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// vmem_create id, size, type
int CmdCreate(AdvContext* ctx) {
  AdvArgs args(ctx);
  // Each operand is read in a statement of its own, because C++ does not fix the order in which
  // function arguments are evaluated.
  const int32_t id = args.Int();
  // A negative size turns into a huge unsigned one, which the store's limit then refuses for a
  // block.
  const uint32_t size = static_cast<uint32_t>(args.Int());
  const int32_t type = args.Int();
  AdvSetResult(ctx, AdvVmemEntryCreate(type, id, size));
  return 1;
}

// vmem_delete id
int CmdDelete(AdvContext* ctx) {
  AdvArgs args(ctx);
  AdvSetResult(ctx, AdvVmemDelete(args.Int()));
  return 1;
}

// vmem_clear
int CmdClear(AdvContext*) {
  AdvVmemClear();
  return 1;
}

// vmem_exist id
int CmdExist(AdvContext* ctx) {
  AdvArgs args(ctx);
  const AdvVmemEntry* entry = AdvVmemFind(args.Int());
  if (!entry) {
    // The result register and the handler's return value are separate: the script reads 0 here,
    // while the run loop receives the 0 returned below.
    AdvSetResult(ctx, 0);
    return 0;
  }
  // An entry of another type has neither a block nor texts, so it counts as absent although the
  // store holds it.
  AdvSetResult(ctx, entry->lpBlock || entry->nType == ADV_VMEM_STRINGS ? 1 : 0);
  return 1;
}

// vmem_type id
int CmdType(AdvContext* ctx) {
  AdvArgs args(ctx);
  const AdvVmemEntry* entry = AdvVmemFind(args.Int());
  if (!entry) {
    AdvSetResult(ctx, -1);
    return 0;
  }
  // An entry that is neither a block nor a string map reports -1 like a missing one, but the
  // handler still returns 1.
  AdvSetResult(ctx, entry->lpBlock ? 0 : entry->nType == ADV_VMEM_STRINGS ? 1 : -1);
  return 1;
}

// vmem_size id
int CmdSize(AdvContext* ctx) {
  AdvArgs args(ctx);
  const AdvVmemEntry* entry = AdvVmemFind(args.Int());
  if (!entry || !entry->lpBlock) {
    AdvSetResult(ctx, 0);
    return 0;
  }
  // A block cannot exceed ADV_VMEM_MAX_BYTES, 2^28, so the cast does not turn negative.
  AdvSetResult(ctx, static_cast<int32_t>(entry->dwSize));
  return 1;
}

template <int kWidth>
int CmdGet(AdvContext* ctx) {
  AdvArgs args(ctx);
  const AdvVmemEntry* entry = AdvVmemFind(args.Int());
  const int32_t offset = args.Int();
  uint32_t value = 0;
  // One check covers a missing id, an entry without a block, a negative offset and a value that
  // would run past the end: a 4-byte read at offset 13 of a 16-byte block gives 0.
  if (AdvVmemValid(entry, offset, kWidth)) value = Load(entry->lpBlock + offset, kWidth);
  AdvSetResult(ctx, static_cast<int32_t>(value));
  return 1;
}

template <int kWidth>
int CmdSet(AdvContext* ctx) {
  AdvArgs args(ctx);
  AdvVmemEntry* entry = AdvVmemFind(args.Int());
  const int32_t offset = args.Int();
  const uint32_t value = static_cast<uint32_t>(args.Int());
  // The script gets no result from a set, so a refused write leaves no trace in the register.
  if (AdvVmemValid(entry, offset, kWidth)) Save(entry->lpBlock + offset, kWidth, value);
  return 1;
}

// vmem_copy destination id, destination offset, source id, source offset, length. Overlapping
// ranges of one block copy as if through a buffer.
int CmdCopy(AdvContext* ctx) {
  AdvArgs args(ctx);
  AdvVmemEntry* dst = AdvVmemFind(args.Int());
  const int32_t dst_offset = args.Int();
  const AdvVmemEntry* src = AdvVmemFind(args.Int());
  const int32_t src_offset = args.Int();
  const int32_t length = args.Int();
  // Both ranges are checked before a byte moves, so a copy happens whole or not at all. Length 0
  // between two valid positions succeeds without copying.
  const bool ok = length >= 0 && AdvVmemValid(dst, dst_offset, length) && AdvVmemValid(src, src_offset, length);
  if (ok && length > 0) std::memmove(dst->lpBlock + dst_offset, src->lpBlock + src_offset, static_cast<size_t>(length));
  AdvSetResult(ctx, ok ? 1 : 0);
  return 1;
}

// vmem_set_str id, key, text
int CmdSetStr(AdvContext* ctx) {
  AdvArgs args(ctx);
  AdvVmemEntry* entry = AdvVmemFind(args.Int());
  const int32_t key = args.Int();
  const uint32_t operand = static_cast<uint32_t>(args.Int());
  // The operands have been read by now, but the text is fetched only for an entry that can hold
  // it.
  if (!entry || entry->nType != ADV_VMEM_STRINGS) {
    AdvSetResult(ctx, 0);
    return 1;
  }
  // The text is taken from byte 4 of the buffer on, hence the four extra bytes: 4100 in all. It
  // ends at the first zero byte.
  std::string buffer(4 + kTextLimit, '\0');
  AdvGetText(ctx, buffer.data(), operand, buffer.size());
  AdvSetResult(ctx, AdvVmemSetString(entry, key, buffer.c_str() + 4));
  return 1;
}

// vmem_get_str id, key, destination
int CmdGetStr(AdvContext* ctx) {
  AdvArgs args(ctx);
  const AdvVmemEntry* entry = AdvVmemFind(args.Int());
  const int32_t key = args.Int();
  const uint32_t destination = static_cast<uint32_t>(args.Int());
  // The destination must carry the string bit; what remains without the bit is the variable's
  // number.
  if (!entry || !(destination & ADV_OPERAND_STRING_BIT)) {
    AdvSetResult(ctx, 0);
    return 1;
  }
  std::string text;
  // A key without a text leaves the string empty, and the command goes on to report 1.
  if (entry->nType == ADV_VMEM_STRINGS) {
    const auto it = entry->mapStrings.find(key);
    if (it != entry->mapStrings.end()) text = it->second;
  }
  char* v = AdvGetVarString(ctx, destination & ~ADV_OPERAND_STRING_BIT);
  // A variable holds 2046 bytes and a terminator, less than vmem_set_str can store. A longer text
  // is not cut: the variable is emptied and the result is 0.
  if (text.size() > ADV_STRING_VARIABLE_SIZE - 1) {
    v[0] = 0;
    AdvSetResult(ctx, 0);
    return 0;
  }
  // Clearing the whole variable supplies the terminator and removes the tail of a longer earlier
  // text.
  std::memset(v, 0, ADV_STRING_VARIABLE_SIZE);
  std::memcpy(v, text.data(), text.size());
  AdvSetResult(ctx, 1);
  return 1;
}

// vmem_file_load id, file
int CmdFileLoad(AdvContext* ctx) {
  AdvArgs args(ctx);
  AdvVmemEntry* entry = AdvVmemFind(args.Int());
  const AdvFileName name = args.FileName(false);
  // Failure is the preset result, so the early exits below need not set it. A loaded empty file
  // also reports 0, its byte count.
  AdvSetResult(ctx, 0);
  if (!entry || !entry->lpBlock) return 1;
  uint32_t info[3] = {};
  const int fd = KuvFileCreate(name.c_str(), info);
  if (fd < 0) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "vmem_file_load error [%s]", name.c_str());
    return 1;
  }
  // A file larger than the block is not read. A smaller one replaces the front of the block and
  // leaves the bytes behind it unchanged.
  if (info[2] <= entry->dwSize) {
    // Read into a copy first: a short read leaves the block as it was.
    std::string bytes(info[2], '\0');
    if (adv::os::read_file(fd, bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size())) {
      std::memcpy(entry->lpBlock, bytes.data(), bytes.size());
      AdvSetResult(ctx, static_cast<int32_t>(bytes.size()));
    }
  }
  ::close(fd);
  return 1;
}

// vmem_file_save id, file, offset, length: a plain file name, written into the save folder.
int CmdFileSave(AdvContext* ctx) {
  AdvArgs args(ctx);
  const AdvVmemEntry* entry = AdvVmemFind(args.Int());
  const AdvFileName name = args.FileName(false);
  const int32_t offset = args.Int();
  const int32_t length = args.Int();
  AdvSetResult(ctx, 0);
  // The width check also turns away a negative length, so the later cast to size_t cannot produce
  // a huge count.
  if (!AdvVmemValid(entry, offset, length)) return 1;
  // Without a save folder path the joined name would begin at the separator, so an empty path is
  // refused as well.
  if (!AdvIniPlainName(name.c_str()) || AdvSaveFolderPath[0] == 0) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "vmem_file_save error [%s]", name.c_str());
    return 1;
  }
  const std::string path = std::string(AdvSaveFolderPath) + "\\" + name.c_str();
  if (!adv::os::write_file_atomic(path.c_str(), entry->lpBlock + offset, static_cast<size_t>(length))) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "vmem_file_save error [%s]", name.c_str());
    return 1;
  }
  AdvSetResult(ctx, length);
  return 1;
}

// The width is a template argument, so the six get and set commands share two bodies.
const AdvCommandEntry kCommands[] = {
    {0x120091, "vmem_create", CmdCreate},
    {0x120092, "vmem_delete", CmdDelete},
    {0x120093, "vmem_clear", CmdClear},
    {0x120094, "vmem_exist", CmdExist},
    {0x120095, "vmem_type", CmdType},
    {0x120096, "vmem_size", CmdSize},
    {0x120097, "vmem_get8", CmdGet<1>},
    {0x120098, "vmem_get16", CmdGet<2>},
    {0x120099, "vmem_get32", CmdGet<4>},
    {0x12009a, "vmem_set8", CmdSet<1>},
    {0x12009b, "vmem_set16", CmdSet<2>},
    {0x12009c, "vmem_set32", CmdSet<4>},
    {0x12009d, "vmem_copy", CmdCopy},
    {0x12009e, "vmem_set_str", CmdSetStr},
    {0x12009f, "vmem_get_str", CmdGetStr},
    {0x1200a1, "vmem_file_load", CmdFileLoad},
    {0x1200a2, "vmem_file_save", CmdFileSave},
};
// A namespace-scope object: the table is handed over during static initialisation, without a call
// from elsewhere.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
