/*
 * Keeps the player's settings, sound settings, system memory and the read and access marks in
 * system.dat. Loading reads the whole file, checks where the two mark tables lie, and then fills
 * the caller's data through AdvSystemFiles; the alternative is to build defaults, with tables
 * sized from the counts in the game's own files. Saving writes the same fields in the same order,
 * so the read and write functions have to change together. AdvSystemTables owns the two tables,
 * and its bKeepFile blocks saving while the file on disk must survive.
 */
#include "core/system_data.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/sjis_text.h"
#include "core/task_data.h"
#include "core/system_file_io.h"
#include "platform/file.h"
#include "os/message_box.h"
#include "platform/log.h"
#include "platform/window.h"
#include "save/save_folder.h"
#include "script/script_load.h"

namespace {

constexpr char kSystemFile[] = "system.dat";
// The tables of the largest games are a few tens of kilobytes; a file beyond this is not ours.
constexpr size_t kMaxSystemFileSize = 64u << 20;
// The width of a name in the file follows the size of szName, so changing that array changes the
// file format.
constexpr size_t kNameBytes = sizeof(AdvNameColor{}.szName);

// ---- the settings record, field by field -------------------------------------------------

void write_name_color(adv::ByteWriter& out, const AdvNameColor& c) {
  out.i32(c.bSet);
  out.u32(c.dwTextColor);
  out.u32(c.dwEdgeColor);
  out.i32(c.lNameLength);
  out.text(c.szName, kNameBytes);
}

// The build stamp has to stay first: the freshness check at start-up reads it straight from offset
// 2 of the file.
void write_system_data(adv::ByteWriter& out, const AdvSystemData& s) {
  out.u32(s.dwBuildStamp);
  out.i32(s.bAllMosaicThumbnail);
  out.i32(s.lWindowMode);
  out.i32(s.bSkipUnread);
  out.i32(s.bEffectEnable);
  out.i32(s.bAspectPosition);
  out.i32(s.lNewestSaveSlot);
  out.i32(s.lAutoSpeed);
  out.i32(s.lTextSpeed);
  out.i32(s.dwCursorHideTime);
  out.i32(s.lTextBaseFile);
  out.i32(s.lTextWindowAlpha);
  for (const AdvNameColor& c : s.nameColor) write_name_color(out, c);
}

// A name keeps at most 31 bytes and its NUL; the stored length stays within the name.
void read_name_color(adv::ByteReader& in, AdvNameColor& c) {
  c.bSet = in.i32();
  c.dwTextColor = in.u32();
  c.dwEdgeColor = in.u32();
  c.lNameLength = in.i32();
  in.text(c.szName, kNameBytes, kNameBytes);
  // A stored length of 40 becomes 31 and -5 becomes 0, so code that indexes szName with it stays
  // inside the array.
  if (c.lNameLength < 0) c.lNameLength = 0;
  if (c.lNameLength > static_cast<int32_t>(kNameBytes - 1)) c.lNameLength = kNameBytes - 1;
}

void read_system_data(adv::ByteReader& in, AdvSystemData& s) {
  s.dwBuildStamp = in.u32();
  s.bAllMosaicThumbnail = in.i32();
  s.lWindowMode = in.i32();
  s.bSkipUnread = in.i32();
  s.bEffectEnable = in.i32();
  s.bAspectPosition = in.i32();
  s.lNewestSaveSlot = in.i32();
  s.lAutoSpeed = in.i32();
  s.lTextSpeed = in.i32();
  s.dwCursorHideTime = in.i32();
  s.lTextBaseFile = in.i32();
  s.lTextWindowAlpha = in.i32();
  for (AdvNameColor& c : s.nameColor) read_name_color(in, c);
}

void set_system_defaults(AdvSystemData& s, uint32_t build_stamp) {
  std::memset(&s, 0, sizeof s);
  s.dwBuildStamp = build_stamp;
  s.bEffectEnable = 1;
  s.bAspectPosition = 1;
  s.lNewestSaveSlot = -1;
  s.lAutoSpeed = 50;
  s.lTextSpeed = 50;
  s.lTextBaseFile = -1;
  s.lTextWindowAlpha = -1;
}

// ---- tables ------------------------------------------------------------------------------

uint32_t read_table_size(uint32_t text_count) { return text_count / 8 + 1; }
// Two bits a file, so four files share a byte; the extra byte covers the remainder and the number
// equal to the count. With 8 files the table has 3 bytes, and file 8 is still inside. The read
// table does the same with one bit a text.
uint32_t access_table_size(uint32_t file_count) { return file_count / 4 + 1; }

// calloc clears the table, so no mark is set. Size 0 still asks for one byte, so a null result
// means out of memory and not an empty table.
uint8_t* alloc_table(uint32_t size) { return static_cast<uint8_t*>(std::calloc(size ? size : 1, 1)); }

void install_tables(AdvSystemTables& t, uint8_t* read, uint32_t read_size, uint8_t* access,
                    uint32_t access_size) {
  // Takes over both buffers and frees the old ones. Callers allocate the pair first, so a failed
  // allocation leaves the installed tables alone.
  AdvSystemTablesFree(t);
  t.lpReadFlags = read;
  t.dwReadFlagsSize = read_size;
  t.lpAccessFlags = access;
  t.dwAccessFlagsSize = access_size;
}

// ---- the file's layout -------------------------------------------------------------------

// Where the two tables of a system.dat image lie; false when their sizes do not fit.
struct TableSpans {
  uint32_t read_size = 0;
  size_t read_at = 0;
  uint32_t access_size = 0;
  size_t access_at = 0;
};

bool locate_tables(const uint8_t* data, size_t size, TableSpans& spans) {
  // The format word, the settings, the sound settings and the system memory words fill the bytes
  // before this offset; a change to the size of one of them moves it.
  constexpr size_t kReadSizeAt = 7858;
  if (size < kReadSizeAt + 4) return false;
  adv::ByteReader in(data + kReadSizeAt, size - kReadSizeAt);
  spans.read_size = in.u32();
  spans.read_at = kReadSizeAt + 4;
  if (!in.skip(spans.read_size)) return false;
  spans.access_size = in.u32();
  // With a read size of 100, the read table starts at 7862, the access size at 7962 and the access
  // table at 7966.
  spans.access_at = spans.read_at + spans.read_size + 4;
  // ok() catches a file that ends inside the access size; the skip checks that the table itself
  // fits.
  return in.ok() && in.skip(spans.access_size);
}

enum class ParseResult { kOk, kBadFile, kNoReadMemory, kNoAccessMemory };

// Everything that can fail comes first and the caller's data is touched after that, so a refused
// file or a failed allocation leaves it unchanged.
ParseResult parse(const AdvSystemFiles& files, const uint8_t* data, size_t size,
                  uint32_t text_count, uint32_t file_count) {
  TableSpans spans;
  if (!locate_tables(data, size, spans)) return ParseResult::kBadFile;
  // The tables are at least as large as the current game needs, so later marks stay inside.
  const uint32_t read_size = std::max(spans.read_size, text_count ? read_table_size(text_count) : 0);
  const uint32_t access_size =
      std::max(spans.access_size, file_count ? access_table_size(file_count) : 0);
  // A count of 0 leaves the size from the file. For 1000 texts and a stored table of 100 bytes,
  // read_size becomes 126, and the 26 bytes past the stored ones stay 0, as unread.
  uint8_t* read = alloc_table(read_size);
  if (!read) return ParseResult::kNoReadMemory;
  uint8_t* access = alloc_table(access_size);
  if (!access) {
    std::free(read);
    return ParseResult::kNoAccessMemory;
  }
  std::memcpy(read, data + spans.read_at, spans.read_size);
  std::memcpy(access, data + spans.access_at, spans.access_size);

  // Reads from the start again, past the 2-byte format word, in the order AdvSystemDataSerialize
  // writes.
  adv::ByteReader in(data, size);
  in.skip(2);
  read_system_data(in, *files.system);
  AdvSoundConfigRead(in, *files.sound);
  for (int i = 0; i < ADV_SYSTEM_MEMORY_WORDS; ++i) files.system_memory[i] = in.i32();
  install_tables(*files.tables, read, read_size, access, access_size);
  files.tables->bKeepFile = 0;
  return ParseResult::kOk;
}

AdvSystemDataRead report(ParseResult r) {
  static const AdvSjisText kNoReadMemory(u8"システムファイルの読み込みに失敗。[memory allocate error : 0x00]");
  static const AdvSjisText kNoAccessMemory(u8"システムファイルの読み込みに失敗。[memory allocate error : 0x01]");
  switch (r) {
    case ParseResult::kOk:
      return AdvSystemDataRead::kRead;
    case ParseResult::kBadFile:
      KuvErrorLogPrintf("system.dat refused: its sizes do not fit the file");
      return AdvSystemDataRead::kBadFile;
    case ParseResult::kNoReadMemory:
      KuvErrorLogPrintf("%s", kNoReadMemory.c_str());
      return AdvSystemDataRead::kNoMemory;
    case ParseResult::kNoAccessMemory:
      KuvErrorLogPrintf("%s", kNoAccessMemory.c_str());
      return AdvSystemDataRead::kNoMemory;
  }
  return AdvSystemDataRead::kBadFile;
}

// ---- the game's counts -------------------------------------------------------------------

// The entry count (byte 12) of a table opened through the platform's search path, cut to what
// the table can hold (one byte an entry after its 16-byte header), so that a lying count cannot
// size the flag tables beyond the file.
bool read_game_count(const char* name, uint32_t& value) {
  uint32_t info[3] = {};
  const int fd = KuvFileCreate(name, info);
  if (fd < 0) return false;
  uint8_t bytes[4];
  bool ok = KuvFileSetFilePointer(fd, info, 12) == 12 &&
            ::read(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
  ::close(fd);
  if (!ok) return false;
  value = adv::ByteReader(bytes, sizeof bytes).u32();
  // A file of 1016 bytes has room for 1000 entries, so a count of 5000 is cut to 1000. A file of
  // 16 bytes or less gives 0 and not a wrapped-around difference.
  const uint32_t capacity = info[2] > 16 ? info[2] - 16 : 0;
  if (value > capacity) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s: count %u is more than the table holds", name, value);
    value = capacity;
  }
  return true;
}

// The warning boxes for oversized counts (the program goes on).
void warn_oversized(const AdvSjisText& text) {
  static const AdvSjisText kTitle(u8"警告");
  adv::os::message_box(text.c_str(), kTitle.c_str(), adv::os::MB_TOPMOST | adv::os::MB_ICONWARNING);
}

void warn_counts(const AdvGameCounts& counts) {
  static const AdvSjisText kTexts(u8"テキストワード数が基準値をオーバーしました。\n管理者に報告してください。");
  static const AdvSjisText kFiles(u8"画像ファイル数が基準値をオーバーしました。\n管理者に報告してください。");
  // The limits differ at the edge: a text count equal to its limit passes, a file count equal to
  // its limit warns.
  if (counts.text_count > kAdvTextCountWarn) warn_oversized(kTexts);
  if (counts.file_count >= kAdvFileCountWarn) warn_oversized(kFiles);
}

// The defaults of everything system.dat holds except the tables.
void build_defaults(const AdvSystemFiles& files, uint32_t build_stamp) {
  set_system_defaults(*files.system, build_stamp);
  AdvSoundConfigDefault(*files.sound);
  std::memset(files.system_memory, 0, sizeof(int32_t) * ADV_SYSTEM_MEMORY_WORDS);
  // Leaves no tables at all, so marks are ignored until build_tables has run.
  AdvSystemTablesFree(*files.tables);
  files.tables->bKeepFile = 0;
}

// Fresh, empty tables sized from the counts; false (logged) when one cannot be allocated.
bool build_tables(AdvSystemTables& tables, const AdvGameCounts& counts) {
  static const AdvSjisText kNoReadMemory(u8"システムファイルの作成に失敗。[メモリ不足 : 0x00]");
  static const AdvSjisText kNoAccessMemory(u8"システムファイルの作成に失敗。[メモリ不足 : 0x01]");
  const uint32_t read_size = read_table_size(counts.text_count);
  uint8_t* read = alloc_table(read_size);
  if (!read) {
    KuvErrorLogPrintf("%s", kNoReadMemory.c_str());
    return false;
  }
  const uint32_t access_size = access_table_size(counts.file_count);
  uint8_t* access = alloc_table(access_size);
  if (!access) {
    std::free(read);
    KuvErrorLogPrintf("%s", kNoAccessMemory.c_str());
    return false;
  }
  install_tables(tables, read, read_size, access, access_size);
  return true;
}

// The functions that take an AdvSystemFiles check this first, apart from AdvSystemDataSerialize,
// whose caller must have done so. save_folder is not part of the check.
bool valid(const AdvSystemFiles& f) { return f.system && f.sound && f.system_memory && f.tables; }

}  // namespace

// The pointers lead into data, so the result must not be used after data is gone.
AdvSystemFiles AdvSystemFilesOf(AdvTaskData* data) {
  AdvSystemFiles files;
  if (!data) return files;
  files.system = &data->system;
  files.sound = &data->ctx.sound.config;
  files.system_memory = data->ctx.systemMemory;
  files.tables = &data->tables;
  files.save_folder = AdvSaveFolderPath;
  return files;
}

// ---- reading -----------------------------------------------------------------------------

AdvSystemDataRead AdvSystemDataParse(const AdvSystemFiles& files, const uint8_t* data,
                                     size_t size, uint32_t text_count, uint32_t file_count) {
  if (!valid(files)) return AdvSystemDataRead::kBadFile;
  return report(parse(files, data, size, text_count, file_count));
}

AdvSystemDataRead AdvSystemDataLoad(const AdvSystemFiles& files, uint32_t text_count,
                                    uint32_t file_count) {
  static const AdvSjisText kOpenError(u8"システムファイルの読み込みに失敗。[file open error]");
  static const AdvSjisText kNoMemory(u8"システムファイルの読み込みに失敗。[memory allocate error : 0x00]");
  if (!valid(files)) return AdvSystemDataRead::kBadFile;
  std::vector<uint8_t> bytes;
  const std::string path = adv::JoinEnginePath(files.save_folder, kSystemFile);
  switch (adv::ReadWholeFile(path, kMaxSystemFileSize, bytes)) {
    case adv::FileReadResult::kOk:
      return AdvSystemDataParse(files, bytes.data(), bytes.size(), text_count, file_count);
    case adv::FileReadResult::kNoMemory:
      KuvErrorLogPrintf("%s", kNoMemory.c_str());
      return AdvSystemDataRead::kNoMemory;
    case adv::FileReadResult::kTooLarge:
      KuvErrorLogPrintf("system.dat refused: larger than %zu bytes", kMaxSystemFileSize);
      return AdvSystemDataRead::kBadFile;
    case adv::FileReadResult::kMissing:
    case adv::FileReadResult::kError:
      break;
  }
  KuvErrorLogPrintf("%s", kOpenError.c_str());
  return AdvSystemDataRead::kOpenFailed;
}

// ---- defaults ----------------------------------------------------------------------------

bool AdvReadGameCounts(AdvGameCounts& counts, bool log) {
  static const AdvSjisText kScript(u8"システムファイルの作成に失敗。[Script.rc]");
  static const AdvSjisText kText(u8"システムファイルの作成に失敗。[Text.dat]");
  static const AdvSjisText kFile(u8"システムファイルの作成に失敗。[File.dat]");
  // A Script.src the load would refuse gives no build stamp: defaults made from it would ask
  // to delete the saves as soon as the real script is back.
  if (!AdvScriptStampRead(&counts.build_stamp)) {
    if (log) KuvErrorLogPrintf("%s", kScript.c_str());
    return false;
  }
  const struct {
    const char* name;
    uint32_t* value;
    const AdvSjisText& failure;
  } words[] = {{"Text.dat", &counts.text_count, kText}, {"File.dat", &counts.file_count, kFile}};
  // Stops at the first table that fails. Counts filled before it stay filled, so they are to be
  // used only when true is returned.
  for (const auto& w : words) {
    if (read_game_count(w.name, *w.value)) continue;
    if (log) KuvErrorLogPrintf("%s", w.failure.c_str());
    return false;
  }
  return true;
}

int AdvSystemDataInitWith(const AdvSystemFiles& files, const AdvGameCounts& counts) {
  static const AdvSjisText kCreated(u8"システムファイルを作成。");
  if (!valid(files)) return 0;
  // Also clears bKeepFile, which would otherwise make the save below refuse to write.
  build_defaults(files, counts.build_stamp);
  warn_counts(counts);
  if (!build_tables(*files.tables, counts)) return 0;
  // A failed save does not change the result: the defaults are usable in memory, and
  // AdvSystemDataSave has logged the reason.
  if (AdvSystemDataSave(files)) KuvErrorLogPrintf("%s", kCreated.c_str());
  return 1;
}

int AdvSystemDataInit(const AdvSystemFiles& files) {
  if (!valid(files)) return 0;
  // Defaults come first, with a stamp of 0, so the settings are usable even when the counts cannot
  // be read. AdvSystemDataInitWith builds them again with the real stamp.
  build_defaults(files, 0);
  AdvGameCounts counts;
  if (!AdvReadGameCounts(counts)) return 0;
  return AdvSystemDataInitWith(files, counts);
}

// Gives the run defaults and empty tables but, unlike AdvSystemDataInit, does not save them. Once
// it succeeds, AdvSystemDataSave refuses until the data is parsed or built anew.
int AdvSystemDataKeepFile(const AdvSystemFiles& files) {
  if (!valid(files)) return 0;
  build_defaults(files, 0);
  AdvGameCounts counts;
  if (!AdvReadGameCounts(counts)) return 0;
  files.system->dwBuildStamp = counts.build_stamp;
  if (!build_tables(*files.tables, counts)) return 0;
  // Has to come after build_defaults, which sets it to 0.
  files.tables->bKeepFile = 1;
  return 1;
}

// ---- writing -----------------------------------------------------------------------------

std::vector<uint8_t> AdvSystemDataSerialize(const AdvSystemFiles& files) {
  const AdvSystemTables& t = *files.tables;
  // A null table is written as size 0 with no bytes after it, whatever its size field says, and
  // locate_tables accepts that.
  const uint32_t read_size = t.lpReadFlags ? t.dwReadFlagsSize : 0;
  const uint32_t access_size = t.lpAccessFlags ? t.dwAccessFlagsSize : 0;
  adv::ByteWriter out(kAdvSystemDataFixedSize + read_size + access_size);
  out.u16(kAdvSystemDataFormat);
  write_system_data(out, *files.system);
  AdvSoundConfigWrite(out, *files.sound);
  for (int i = 0; i < ADV_SYSTEM_MEMORY_WORDS; ++i) out.i32(files.system_memory[i]);
  out.u32(read_size);
  out.bytes(t.lpReadFlags, read_size);
  out.u32(access_size);
  out.bytes(t.lpAccessFlags, access_size);
  return out.take();
}

int AdvSystemDataSave(const AdvSystemFiles& files) {
  static const AdvSjisText kOpenError(u8"システムファイルの読み込みに失敗 [file open error]");
  if (!valid(files)) return 0;
  if (files.tables->bKeepFile) {
    KuvErrorLogPrintf("system.dat kept: it could not be read in this run");
    return 0;
  }
  // The window mode is taken at the moment of saving and replaces what the record held.
  files.system->lWindowMode = KuvCheckWindowMode();
  const std::vector<uint8_t> bytes = AdvSystemDataSerialize(files);
  const std::string path = adv::JoinEnginePath(files.save_folder, kSystemFile);
  if (!adv::WriteFileAtomic(path, bytes.data(), bytes.size())) {
    KuvErrorLogPrintf("%s", kOpenError.c_str());
    return 0;
  }
  return 1;
}

// The buffers come from calloc in alloc_table, so they go back through free. The pointers are
// cleared, so a second call does no harm.
void AdvSystemTablesFree(AdvSystemTables& t) {
  std::free(t.lpReadFlags);
  std::free(t.lpAccessFlags);
  t.lpReadFlags = nullptr;
  t.lpAccessFlags = nullptr;
  t.dwReadFlagsSize = 0;
  t.dwAccessFlagsSize = 0;
}

// ---- marks -------------------------------------------------------------------------------

int AdvReadFlagTest(const AdvSystemTables& t, uint32_t n) {
  if (!t.lpReadFlags || (n >> 3) >= t.dwReadFlagsSize) return 0;
  // The result is the bit itself, not 1: text 10 lies in byte 1, bit 2, and gives 4 when set.
  // Compare it with 0.
  return t.lpReadFlags[n >> 3] & (1u << (n & 7));
}

void AdvReadFlagSet(AdvSystemTables& t, uint32_t n) {
  if (!t.lpReadFlags || (n >> 3) >= t.dwReadFlagsSize) return;
  t.lpReadFlags[n >> 3] |= static_cast<uint8_t>(1u << (n & 7));
}

int AdvAccessFlagGet(const AdvSystemTables& t, uint32_t n) {
  if (!t.lpAccessFlags || (n >> 2) >= t.dwAccessFlagsSize) return 0;
  // File 6 lies in byte 1 at shift 4; the result is 0 to 3.
  return (t.lpAccessFlags[n >> 2] >> (2 * (n & 3))) & 3;
}

void AdvAccessFlagSet(AdvSystemTables& t, uint32_t n) {
  if (!t.lpAccessFlags || (n >> 2) >= t.dwAccessFlagsSize) return;
  const int shift = 2 * (n & 3);
  uint8_t& byte = t.lpAccessFlags[n >> 2];
  // First use sets both bits of the file. Later uses set the registered bit alone, so a new mark
  // removed by AdvAccessFlagClearNew does not come back.
  const bool first_use = ((byte >> shift) & ADV_ACCESS_REGISTERED) == 0;
  byte |= static_cast<uint8_t>((first_use ? 3 : ADV_ACCESS_REGISTERED) << shift);
}

void AdvAccessFlagClear(AdvSystemTables& t, uint32_t n) {
  if (!t.lpAccessFlags || (n >> 2) >= t.dwAccessFlagsSize) return;
  // For file 6 the mask is 0xCF: its two bits go, the other three files in the byte keep theirs.
  // The next AdvAccessFlagSet then counts as a first use.
  t.lpAccessFlags[n >> 2] &= static_cast<uint8_t>(~(3u << (2 * (n & 3))));
}

void AdvAccessFlagClearNew(AdvSystemTables& t, uint32_t n) {
  if (!t.lpAccessFlags || (n >> 2) >= t.dwAccessFlagsSize) return;
  // Leaves the registered bit as it is, so the file still counts as used.
  t.lpAccessFlags[n >> 2] &= static_cast<uint8_t>(~(ADV_ACCESS_NEW << (2 * (n & 3))));
}
