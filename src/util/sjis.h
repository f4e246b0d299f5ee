// Shift-JIS text helpers on NUL-terminated byte strings.
//
// Two double-byte rules exist side by side:
//  - the strict rule (AdvIsSjisLead): lead bytes 0x81..0x9F and 0xE0..0xFC; used for paths;
//  - the wide rule of the token and field functions: every byte of 0x80 or more starts a
//    two-byte character (half-width katakana included).
// No function reads past a terminating NUL: a text that ends in a lead byte keeps that byte
// as a character of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// 1 for a lead byte by the strict rule, else 0.
int AdvIsSjisLead(uint8_t byte);

// Every cut of a text goes through these two, so that it ends on a character boundary and never
// leaves a lone lead byte. The boundaries are those of CP932 (the strict rule: a lead byte and
// the byte after it are one character; a lead byte that ends the text stands alone), which is how
// the text is drawn and named on disk; half-width katakana are single bytes.
//
// The length of the longest start of TEXT (its first LENGTH bytes) that holds at most LIMIT bytes
// and ends on a character boundary; LENGTH itself when it is not above LIMIT.
size_t AdvSjisCutLength(const char* text, size_t length, size_t limit);
// Copies TEXT into DST (CAPACITY bytes): at most CAPACITY - 1 bytes, cut as above, then NUL bytes
// to the end of DST. TEXT ends at its first NUL or after LENGTH bytes. Returns the bytes copied.
size_t AdvSjisCopyCut(char* dst, size_t capacity, const char* text, size_t length = SIZE_MAX);
// TEXT cut to at most LIMIT bytes as above.
std::string AdvSjisCutText(std::string text, size_t limit);

// Copies the token at the start of `src` up to the first byte of `separators` (wide rule:
// a two-byte character is never split or tested). Stops once more than `limit` bytes are
// copied, at the end of the text, or after `src_length` bytes (for texts without a closing
// NUL). The destination is always NUL-terminated and needs limit + 3 bytes. Returns the bytes
// copied + 1, so that the caller steps over the token and its separator in one move; an empty
// text gives 1.
int AdvSjisToken(char* dst, const char* src, const char* separators, int limit,
                 size_t src_length = SIZE_MAX);

// Copies field n (0 = first) of `src`, fields separated by `separator` (wide rule), into a
// destination of `capacity` bytes, cut to fit and NUL-terminated. Returns the copied length
// + 1, or 0 (destination untouched) when the text has fewer than n separators.
int AdvSjisField(char* dst, size_t capacity, const char* src, int n, char separator);

// Removes from a 260-byte buffer every byte, among its first `scan` bytes, that is one of the
// first `set_count` bytes of `set` (byte by byte, no double-byte rule; the scan stops at the
// text's NUL). Returns the number of bytes kept.
int AdvStrStripChars(char* buffer, const char* set, int scan, int set_count);

// Length of the first line including its terminator (CR LF counts 2, a lone CR or LF 1); the
// whole length for a text without terminator; 0 for an empty text.
size_t AdvLineLength(const char* text);

// Upper-cases ASCII letters in place; the byte after a byte of 0x80 or more is left as it is.
// Always 1.
int AdvStrUpperAscii(char* buffer);
