// The engine's own INI scanner. It reads the whole file's text (no closing NUL needed) and
// differs from the Windows profile functions on purpose; scripts rely on these rules:
//  - case matters everywhere;
//  - a section header is found by prefix: "[ab]" also finds a line beginning "[ab]x";
//  - ";" and "[" take effect wherever they stand, not only at line starts;
//  - a key matches any entry name that contains it ("size" finds "width_size"), the first
//    such entry of the section wins; an entry line without "=" runs on to the next "=";
//  - the first header of a doubled section is the one used;
//  - lines end in CR LF, LF or a lone CR.
#pragma once
#include <cstddef>

// The position just after the header line of `section`, or a position at or beyond `length`
// when there is none.
size_t AdvIniFindSection(const char* section, const char* text, size_t length);

// Finds `key` in `section` and copies its value, from the first non-blank byte after "=" to
// the end of the line with its terminator, cut to `capacity` - 1 bytes and NUL-terminated.
// 1 when found; 0 (destination untouched) when the section or key is missing or the value is
// empty.
int AdvIniFindValueInText(char* dst, size_t capacity, const char* section, const char* key,
                          const char* text, size_t length);

// Removes trailing blanks (space, tab, CR, LF, VT, FF) in place; returns the new length.
size_t AdvIniTrimTrailing(char* text);

// Removes one pair of enclosing double quotes in place (a text of at least two bytes that
// begins and ends with one).
void AdvIniUnquote(char* text);
