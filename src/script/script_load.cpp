// Loading the compiled script: Script.src, File.dat, Text.dat, Mem.dat and Point.dat.
#include "script/script_load.h"

#include <unistd.h>

#include <cstring>

#include "core/context.h"
#include "graphics/layout.h"
#include "platform/debug.h"
#include "platform/file.h"
#include "platform/list.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/render.h"
#include "platform/task.h"
#include "save/save_buffer.h"
#include "script/decoded_code.h"
#include "script/dispatch.h"
#include "script/scramble.h"
#include "sound/sound_state.h"

namespace {

// A whole file read through the platform's search path into a KuvMemoryAlloc block.
struct LoadedFile {
  uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t read = 0;
};

// Opens NAME and reads it whole; false when it cannot be opened or allocated. The block is one
// byte longer than the file and zero-filled, so a short read leaves zeros behind.
bool ReadFile(const char* name, LoadedFile& file) {
  // info[0] serves as the file's start offset within fd and info[2] as its length, so every read
  // adds info[0] instead of starting at 0.
  uint32_t info[3] = {};
  int fd = KuvFileCreate(name, info);
  if (fd < 0) return false;
  file.size = info[2];
  file.data = static_cast<uint8_t*>(KuvMemoryAlloc(file.size + 1, 1));
  if (!file.data) {
    close(fd);
    return false;
  }
  // pread may deliver less than asked, so the loop continues from what has arrived. End of file or
  // an error stops it, yet the result is still true: a caller that needs the whole file must
  // compare read with size.
  while (file.read < file.size) {
    ssize_t n = pread(fd, file.data + file.read, file.size - file.read, off_t(info[0]) + file.read);
    if (n <= 0) break;
    file.read += static_cast<uint32_t>(n);
  }
  close(fd);
  return true;
}

// Returns the error code itself, so that a failing step in AdvScriptLoad can log, end and leave in
// one statement.
int Fail(const char* message) {
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", message);
  KuvEnd();
  return ADV_E_FAIL;
}

bool LoadCode(AdvVmState& vm) {
  vm.scriptPoint = 0;
  vm.entry = 0;
  LoadedFile file;
  if (!ReadFile("Script.src", file)) return false;
  // Stored before the checks, so the block of a refused file stays reachable through the vm.
  vm.code = file.data;
  vm.codeSize = file.size;
  if (file.read != file.size || !AdvScriptHeaderValid(file.data, file.size)) return false;
  vm.labelBase = ADV_SCRIPT_HEADER_SIZE;
  // The entry word at byte 8 becomes the script point as it is. Labels of the script thread
  // differ: labelBase is added to them.
  std::memcpy(&vm.entry, file.data + 8, 4);
  vm.scriptPoint = vm.entry;
  return true;
}

// A table: read as it is; bytes 16 to the end unscrambled when byte 0 is "$".
bool LoadTable(const char* name, uint8_t*& data, uint32_t& size) {
  LoadedFile file;
  if (!ReadFile(name, file)) return false;
  data = file.data;
  size = file.size;
  // The size test also keeps size - 16 from wrapping around. For a 26-byte table 10 bytes are
  // passed: two words are unscrambled and the last two bytes stay. Byte 0 keeps its "$" in memory.
  if (size > 16 && data[0] == '$') AdvDataUnscramble(data + 16, size - 16);
  return true;
}

// The debug calls receive the address of a slot in the context, not the memory block itself, so
// the slots are filled first.
void RegisterDebugViews(AdvContext* context) {
  context->debugViews[0] = context->userMemory;
  context->debugViews[1] = context->tempMemory;
  context->debugViews[2] = context->systemMemory;
  context->debugViews[3] = &context->ebp;
  context->debugViews[4] = &context->esp;
  context->soundDebugViews[0] = context->sound.se;
  context->soundDebugViews[1] = context->sound.bgm;
  context->soundDebugViews[2] = context->sound.bgv;
  KuvDebugSetData(11, &context->debugViews[0], ADV_USER_MEMORY_SIZE);
  KuvDebugSetData(13, &context->debugViews[1], 256);
  KuvDebugSetData(12, &context->debugViews[2], ADV_SYSTEM_MEMORY_SIZE);
  KuvDebugSetEBP(&context->debugViews[3]);
  KuvDebugSetESP(&context->debugViews[4]);
  KuvDebugSetData(14, &context->soundDebugViews[0], 100);
  KuvDebugSetData(15, &context->soundDebugViews[1], 16);
  KuvDebugSetData(19, &context->soundDebugViews[2], 100);
}

}  // namespace

// The size is tested first, so a short header never reaches memcmp; 11 bytes are refused whatever
// they hold.
bool AdvScriptHeaderValid(const uint8_t* head, uint64_t size) {
  return size >= ADV_SCRIPT_HEADER_SIZE && std::memcmp(head, "Sv20", 4) == 0;
}

// Reads just the header, without allocating or touching the loaded script. The stamp is written
// only on success; on failure the caller's value is unchanged.
bool AdvScriptStampRead(uint32_t* stamp) {
  uint32_t info[3] = {};
  const int fd = KuvFileCreate("Script.src", info);
  if (fd < 0) return false;
  uint8_t head[ADV_SCRIPT_HEADER_SIZE] = {};
  // Limits the read to what the file holds. A 5-byte file asks for 5 bytes, the read succeeds, and
  // the header check then refuses it by its size.
  const size_t want = info[2] < ADV_SCRIPT_HEADER_SIZE ? info[2] : ADV_SCRIPT_HEADER_SIZE;
  const bool read = pread(fd, head, want, off_t(info[0])) == static_cast<ssize_t>(want);
  close(fd);
  if (!read || !AdvScriptHeaderValid(head, info[2])) return false;
  *stamp = head[4] | (head[5] << 8) | (head[6] << 16) | (static_cast<uint32_t>(head[7]) << 24);
  return true;
}

// Each step returns through Fail at the first error and undoes nothing, so what was taken up to
// then stays in the context until AdvScriptRelease.
int AdvScriptLoad(AdvContext* context) {
  AdvGroupTableBuild();
  AdvScriptTables& t = context->tables;
  if (!LoadCode(context->vm)) return Fail("script load error");
  if (!LoadTable("File.dat", t.fileList, t.fileListSize)) return Fail("filelist load error");
  if (!LoadTable("Text.dat", t.textList, t.textListSize)) return Fail("textlist load error");
  if (!LoadTable("Mem.dat", t.memTable, t.memTableSize)) return Fail("tablelist load error");
  if (!LoadTable("Point.dat", t.pointList, t.pointListSize)) return Fail("pointlist load error");
  KuvInitParams params{};
  KuvGetSystemParameters(&params);
  // Comes before AdvScriptReset, which also resets the save buffers.
  if (!AdvSaveBufferInit(context, params.render_width, params.render_height))
    return Fail("saveload initialize error");
  // The reset leaves the script point and the tables alone, so the entry point set by LoadCode
  // still holds when the first run starts.
  AdvScriptReset(context);
  AdvLayoutLoad(context);
  context->renderer = KuvRenderInit();
  if (!context->renderer) return Fail("render init error");
  KuvRenderSetActive(context->renderer);
  context->retStack = KuvListCreate();
  if (!context->retStack) return Fail("list create error");
  context->dataFiles = KuvListCreate();
  if (!context->dataFiles) return Fail("saveload initialize error");
  AdvOptionalVoiceSetProbe(context);
  AdvBgvInit(context);
  RegisterDebugViews(context);
  context->platform3D = Kuv3DIs();
  AdvDecodedCodeOf(context);  // the run loop's form of the code, decoded once now
  // Set last, after every step that can fail, so a load that stopped early never sets it.
  context->vm.loaded = 1;
  return 0;
}
