// Save files, history files and the packed previous save point, all in the save folder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct AdvContext;

// Set while a history file is restored: the BGM then does not start.
extern int AdvHistoryLoading;

enum { ADV_HISTORY_PATH_LIMIT = 520 };

// The files by slot (-1 continue.dat, else save%03d.dat) and by history id.
std::string AdvSlotPath(int32_t slot);
// The slot format's name for any number, -1 included (save-01.dat): the names move_file uses.
std::string AdvSlotFormatPath(int32_t slot);
std::string AdvHistoryPath(uint32_t id);

// Writes the snapshot the buffer holds (its thumbnail and save text brought up to date) to PATH,
// replacing an old file only once the new one is whole: 1, or 0 after "save error [%s]" (the old
// file stays).
int AdvSaveFileWrite(AdvContext* context, const char* path);
// Reads PATH into the snapshot buffer (length read = its size, position 0): 1, or 0 after
// "load error [%s]" when it cannot be opened, is larger than the buffer or shorter than a header.
int AdvSaveFileRead(AdvContext* context, const char* path);

// With history jumps on: the next history id, and the last snapshot written as its file. The
// ids never reuse the name of an existing history file.
void AdvHistorySave(AdvContext* context);

// Packs the current snapshot into the previous-data buffer: 1, or 0 (no previous data kept) when
// the packed form would not fit.
int AdvRlePack(AdvContext* context);
// Unpacks the previous data into the snapshot buffer: 1, or 0 when there is none or it is damaged.
int AdvRleUnpack(AdvContext* context);

// The packing on plain buffers: the bytes written, or 0 when OUT_CAPACITY is too small.
size_t AdvRlePackBytes(const uint8_t* in, size_t length, uint8_t* out, size_t out_capacity);
// The bytes unpacked, or SIZE_MAX when the data is damaged or does not fit OUT_CAPACITY.
size_t AdvRleUnpackBytes(const uint8_t* in, size_t packed, uint8_t* out, size_t out_capacity);

// Restoring steps shared by the loads: the load-after label, or the yield.
void AdvLoadAfterStart(AdvContext* context);
