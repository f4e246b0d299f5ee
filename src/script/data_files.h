// The open data files of group 0x12 (open_file and its commands): comma-separated tables of
// numbers and quoted texts, parsed once into 32-bit values followed by a pool of texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct AdvContext;

struct AdvDataFile {
  uint8_t* lpBuffer;     // the value area, then the text pool
  uint32_t dwPosition;   // read position in bytes from the start of the value area
  uint32_t dwTotalSize;
  uint32_t dwValueSize;
  uint32_t handle;       // the number the script holds (nonzero, unique among open files)
};

enum {
  ADV_TAG_DATA_FILE = 256,
  ADV_DATA_FILE_FIELD = 512,       // bytes of one field, at most
  ADV_DATA_FILE_TEXT = 511,        // bytes of one quoted text, at most
  ADV_DATA_FILE_READ_WORDS = 256,  // read_file fills TempMemory[0..255] only
};
// A quoted field's value: this bit OR the offset of its pool entry.
constexpr uint32_t ADV_DATA_FILE_TEXT_BIT = 0x80000000u;

// Removes blanks outside quotes, turns line ends into single LFs (empty lines vanish), cuts
// "//" comments with their line end, copies quoted runs unchanged and drops NUL bytes.
std::vector<char> AdvDataFileClean(const char* text, size_t size);
// Parses a file's bytes into a block: the values (4 bytes each, little endian) then the pool
// entries (u16 length and the bytes). *VALUE_SIZE receives the bytes of the value area.
std::vector<uint8_t> AdvDataFileParse(const char* text, size_t size, uint32_t* value_size);

// Pops every open file from its list, frees its buffer and record, and releases the list.
void AdvDataFilesCloseAll(AdvContext* context);
