// The Windows profile functions over INI files, with their exact semantics:
// - names of sections and keys match without regard to ASCII case; spaces and tabs around
//   section names, keys and values are dropped; a value enclosed in matching quotes (" or ')
//   loses them; lines beginning with ";" are comments; CRLF and LF line ends are both read;
// - a null section lists every section name, a null key every key of the section, each ended by
//   a NUL, the list by a second NUL (a list that does not fit is cut and ends with two NULs, the
//   return value is then size - 2); a value that does not fit is cut (return value size - 1);
// - a missing file, section or key gives the default (null: empty) without its trailing blanks.
// - writing: a null key deletes the section, a null value deletes the key; a missing section is
//   added at the end of the file, a missing key after the last entry of its section; the file is
//   created when missing and replaced atomically; new lines end as the file's lines do (CRLF in
//   a new file).
// Text is CP932; paths as in os/path.h.
#pragma once
#include <cstdint>

namespace adv::os {

uint32_t get_private_profile_string(const char* section, const char* key, const char* default_value,
                                    char* buffer, uint32_t size, const char* file);
// The leading decimal integer of the value (sign allowed, 0 when there are no digits); the
// default when the key is missing or its value is empty.
int get_private_profile_int(const char* section, const char* key, int default_value, const char* file);
bool write_private_profile_string(const char* section, const char* key, const char* value, const char* file);

}  // namespace adv::os
