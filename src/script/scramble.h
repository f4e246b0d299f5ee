// The word scrambler of the compiled tables ("$" in byte 0), access.dat and graphic.dat.
// It hides the plain text of those files from casual viewing; it is not encryption and holds
// no secret. Each complete little-endian 32-bit word of the range is transformed according
// to its position; the last (length mod 4) bytes stay as they are.
#pragma once
#include <cstddef>

// In place over `length` bytes from `buffer` (callers of the tables pass the bytes from 16 on).
void AdvDataScramble(void* buffer, size_t length);
// The exact inverse of AdvDataScramble.
void AdvDataUnscramble(void* buffer, size_t length);
