// The loaded tables of the compiled script: File.dat, Text.dat, Mem.dat and Point.dat.
#pragma once
#include <cstdint>

struct AdvScriptTables {
  uint8_t* fileList;   // File.dat
  uint8_t* textList;   // Text.dat
  uint8_t* memTable;   // Mem.dat
  uint8_t* pointList;  // Point.dat
  uint32_t fileListSize;
  uint32_t textListSize;
  uint32_t memTableSize;
  uint32_t pointListSize;
};

enum : uint32_t {
  ADV_TABLE_HEADER_SIZE = 16,
  ADV_FILE_RECORD_SIZE = 32,
  ADV_OPERAND_STRING_BIT = 0x10000000u,  // a text or file operand naming a string variable
  ADV_OPERAND_NONE = 0x0FFFFFFFu,        // no text / no file name
};
