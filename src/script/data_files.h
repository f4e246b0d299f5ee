// The open data files of group 0x12 (open_file and its commands).
#pragma once
#include <cstdint>

struct AdvContext;

struct AdvDataFile {
  uint8_t* lpBuffer;     // the value area, then the text pool
  uint32_t dwPosition;   // read position in bytes from the start of the value area
  uint32_t dwTotalSize;
  uint32_t dwValueSize;
};

enum { ADV_TAG_DATA_FILE = 256 };

// Pops every open file from its list, frees its buffer and record, and releases the list.
void AdvDataFilesCloseAll(AdvContext* context);
