// system.dat: the player's settings record, the sound settings, SystemMemory and the read and
// access flag tables. Layout (little-endian):
//   0     u16 format value 27
//   2     AdvSystemData, 816 bytes
//   818   sound settings, 2944 bytes
//   3762  SystemMemory, 1024 words
//   7858  u32 N, then N bytes of read flags
//   7862+N u32 M, then M bytes of access flags        (7866 + N + M bytes in all)
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "sound/sound_settings.h"
#include "util/bytes.h"

class AdvEntryFileList;
struct AdvTaskData;

// A speaker-name colour: 48 bytes.
struct AdvNameColor {
  int32_t bSet;
  uint32_t dwTextColor;
  uint32_t dwEdgeColor;
  int32_t lNameLength;
  char szName[32];
};
static_assert(sizeof(AdvNameColor) == 48);

enum { ADV_NAME_COLOR_COUNT = 16 };

// The 816-byte settings record at the start of the task data.
struct AdvSystemData {
  uint32_t dwBuildStamp;        // Script.src's stamp when system.dat was created
  int32_t bAllMosaicThumbnail;  // 0
  int32_t lWindowMode;          // 0
  int32_t bSkipUnread;          // 0
  int32_t bEffectEnable;        // 1
  int32_t bAspectPosition;      // 1
  int32_t lNewestSaveSlot;      // -1
  int32_t lAutoSpeed;           // 50 (0..100)
  int32_t lTextSpeed;           // 50 (0..100)
  int32_t dwCursorHideTime;     // 0 ms
  int32_t lTextBaseFile;        // -1: the file operand of text_set_base
  int32_t lTextWindowAlpha;     // -1
  AdvNameColor nameColor[ADV_NAME_COLOR_COUNT];
};
static_assert(sizeof(AdvSystemData) == 816);

enum { ADV_SYSTEM_MEMORY_WORDS = 1024 };

constexpr uint16_t kAdvSystemDataFormat = 27;
constexpr size_t kAdvSystemDataFixedSize = 7866;  // the file without the two flag tables
// The counts above which creating system.dat warns (the program goes on).
constexpr uint32_t kAdvTextCountWarn = 200000;
constexpr uint32_t kAdvFileCountWarn = 65536;

// The flag tables and the entry list, kept at the end of the task data. The tables are owned
// here: AdvSystemTablesFree releases them.
struct AdvSystemTables {
  AdvEntryFileList* lpEntryFileList;
  uint8_t* lpAccessFlags;
  uint8_t* lpReadFlags;
  uint32_t dwAccessFlagsSize;
  uint32_t dwReadFlagsSize;
  // Set when system.dat exists but could not be taken in (no memory): the run goes on with
  // defaults in memory and never writes them over the intact file.
  int32_t bKeepFile;
  // Set when system.dat could neither be read nor built from the game files: the run ends and
  // writes neither system.dat nor access.dat.
  int32_t bNoSystemData;
};

// Where the parts of system.dat live (the settings in the task data, the sound settings and
// SystemMemory in the engine context).
struct AdvSystemFiles {
  AdvSystemData* system = nullptr;
  AdvSoundConfig* sound = nullptr;
  int32_t* system_memory = nullptr;  // ADV_SYSTEM_MEMORY_WORDS words
  AdvSystemTables* tables = nullptr;
  std::string save_folder;           // folder of system.dat and access.dat
};

// The view of the engine's own task data, with the resolved save folder.
AdvSystemFiles AdvSystemFilesOf(AdvTaskData* data);

// The outcome of reading system.dat.
enum class AdvSystemDataRead {
  kRead,          // read in full; the settings may be applied
  kOpenFailed,    // missing or unreadable: build the defaults
  kBadFile,       // too short or its table sizes do not fit the file: build the defaults
  kNoMemory,      // a table could not be allocated: keep the file (AdvSystemDataKeepFile)
};

// Reads system.dat. `text_count` and `file_count` are the current Text.dat and File.dat
// counts (0 when unknown): the tables are made at least that large so that no later mark
// leaves them. Logs the failure lines. Nothing of a bad file is applied.
AdvSystemDataRead AdvSystemDataLoad(const AdvSystemFiles& files, uint32_t text_count,
                                    uint32_t file_count);

// Parses a system.dat image. Exposed for tests and for the loader.
AdvSystemDataRead AdvSystemDataParse(const AdvSystemFiles& files, const uint8_t* data,
                                     size_t size, uint32_t text_count, uint32_t file_count);

// The game's numbers that the defaults need: Script.src's build stamp and the Text.dat and
// File.dat counts. Returns false (with the system's log line unless `log` is false) when a
// file cannot be read.
struct AdvGameCounts {
  uint32_t build_stamp = 0;
  uint32_t text_count = 0;
  uint32_t file_count = 0;
};
bool AdvReadGameCounts(AdvGameCounts& counts, bool log = true);

// Builds the defaults (settings, sound, cleared SystemMemory, fresh tables sized from the game
// counts), warns about oversized counts and writes system.dat. 1 when the defaults were built
// (the write may still have failed: see the log), 0 when they could not be built.
int AdvSystemDataInit(const AdvSystemFiles& files);
// The same with the counts given (tests, and callers that have read them already).
int AdvSystemDataInitWith(const AdvSystemFiles& files, const AdvGameCounts& counts);

// After a kNoMemory read: the defaults in memory (without writing) and bKeepFile set, so that
// the intact file is never overwritten in this run. 1 when the defaults could be built.
int AdvSystemDataKeepFile(const AdvSystemFiles& files);

// Serialises system.dat (7866 + N + M bytes).
std::vector<uint8_t> AdvSystemDataSerialize(const AdvSystemFiles& files);

// Writes system.dat through a temporary file and a rename. 1 on success, 0 when the file
// could not be written (logged).
int AdvSystemDataSave(const AdvSystemFiles& files);

// Frees the flag tables and clears their pointers and sizes.
void AdvSystemTablesFree(AdvSystemTables& tables);

// Read marks: one bit per Text.dat text number. Numbers outside the table read as unread and
// are not marked.
int AdvReadFlagTest(const AdvSystemTables& tables, uint32_t n);
void AdvReadFlagSet(AdvSystemTables& tables, uint32_t n);

// Access marks: two bits per File.dat record (low: registered, high: new). The first use sets
// both; later uses set the registered bit and leave "new" alone.
enum { ADV_ACCESS_REGISTERED = 1, ADV_ACCESS_NEW = 2 };
int AdvAccessFlagGet(const AdvSystemTables& tables, uint32_t n);  // the two bits, 0..3
void AdvAccessFlagSet(AdvSystemTables& tables, uint32_t n);
void AdvAccessFlagClear(AdvSystemTables& tables, uint32_t n);
void AdvAccessFlagClearNew(AdvSystemTables& tables, uint32_t n);
