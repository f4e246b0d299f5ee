// The operand services every command uses: labels, text operands and file-name operands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct AdvContext;
struct AdvScriptTables;

// Label N's offset from the start of the code (label 0: 0). A label beyond Point.dat gives 0;
// AdvPointValid tells the two apart.
uint32_t AdvPointOffset(const AdvScriptTables* tables, uint32_t n);
bool AdvPointValid(const AdvScriptTables* tables, uint32_t n);

// Fills DESTINATION (CAPACITY bytes: u32 text number, then the NUL-terminated text) from a text
// operand VALUE. The result always ends with a NUL inside the capacity.
void AdvGetText(AdvContext* context, void* destination, uint32_t value, size_t capacity);
// Fills a 32-byte file name from a file-name operand VALUE; MARK records the access.
void AdvGetFileName(AdvContext* context, char destination[32], uint32_t value, bool mark);
// The name AdvGetFileName makes of VALUE before it is cut to 31 bytes (a File.dat record gives up
// to 32), for the commands that refuse a name that is too long; nothing is marked.
std::string AdvFileNameFull(AdvContext* context, uint32_t value);
// The File.dat record number of NAME (32 bytes compared), or -1.
int32_t AdvFileFind(const AdvScriptTables* tables, const char* name);
