// Reading parts of a slot or history file without loading it, and the slot-file operations.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "os/local_time.h"

struct AdvContext;

// What a peek found.
enum AdvPeek { ADV_PEEK_OK = 0, ADV_PEEK_MISSING = 1, ADV_PEEK_UNOPENABLE = 2 };

// The whole file (at most one snapshot buffer) into BYTES.
AdvPeek AdvSlotFileLoad(const std::string& path, std::vector<uint8_t>* bytes);
// Logs what a failed peek at SLOT found: "No SaveData. Therefore disregards" for a missing file
// (and also "open error SaveFileNo(%d)" when BOTH), "open error SaveFileNo(%d)" for one that
// cannot be opened.
void AdvPeekLog(AdvPeek peek, int32_t slot, bool both);
// The file's last-write time in local time.
bool AdvSlotFileTime(const std::string& path, adv::os::LocalTime* time);
// The UserMemory word INDEX stored in the file: false when the file is too short for it or INDEX
// lies outside UserMemory.
bool AdvSlotUserWord(const std::vector<uint8_t>& file, int32_t index, int32_t* word);
// The thumbnail stored in a file: false unless w x h x 4 = N and the pixels lie inside the file.
struct AdvStoredThumbnail {
  int32_t width = 0, height = 0;
  const uint32_t* pixels = nullptr;  // inside the file's bytes (4-aligned copy below)
  std::vector<uint32_t> copy;
};
bool AdvSlotThumbnail(const std::vector<uint8_t>& file, AdvStoredThumbnail* thumbnail);
// The save text (byte 8, 4096 bytes), always NUL-terminated.
std::string AdvSlotSaveText(const std::vector<uint8_t>& file);

// The texts of save_draw_time and save_draw_date (CP932); "" for an unknown style.
std::string AdvSaveTimeText(const adv::os::LocalTime& time, int32_t style);
std::string AdvSaveDateText(const adv::os::LocalTime& time, int32_t style);

// How files are replaced whole; tests swap it to make writes fail.
using AdvFileWriter = bool (*)(const char* path, const void* data, size_t size);
extern AdvFileWriter AdvSaveWriteFile;
// How a file is moved (no overwrite); tests swap it.
using AdvFileMover = bool (*)(const char* from, const char* to);
extern AdvFileMover AdvSaveMoveFile;

// The slot-file operations (slot -1 is continue.dat): 1/0. The swap (move_file) is in
// save/slot_swap.h.
int AdvSlotDelete(int32_t slot);
int AdvSlotCopy(int32_t to, int32_t from);
// Writes the lock word, keeping the last-write time: 1, or 0 for a missing or unusable file.
int AdvSlotLock(int32_t slot, int32_t value);
// The newest-slot word of the system data (a fallback word when none is loaded).
int32_t& AdvNewestSlot();
