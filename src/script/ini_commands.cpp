/*
 * Serves INI entries to script commands and other callers. A read turns the file name into a path
 * with AdvProfilePath, loads the whole file, searches it, and falls back to the caller's default.
 * A write goes only into the save folder, through the profile service. Both directions first put
 * the name through AdvIniPlainName, so a name with a folder or drive in it is refused before any
 * path is built.
 */
#include "script/ini_commands.h"


#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/sjis_text.h"
#include "os/file.h"
#include "os/profile.h"
#include "platform/file.h"
#include "platform/log.h"
#include "save/save_folder.h"
#include "script/command.h"
#include "script/file_commands.h"
#include "script/script_tables.h"
#include "script/value_stack.h"
#include "script/variables.h"
#include "util/ini_reader.h"
#include "util/number_text.h"
#include "util/sjis.h"

namespace {

constexpr size_t kValueBytes = 4096;     // a value read from a file: at most 4095 bytes
constexpr size_t kPathBytes = 260;
// With its two quotes a value of 4090 bytes takes 4092, still within the 4095 that kValueBytes
// allows.
constexpr size_t kQuoteLimit = 4090;     // longer values are written without quotes
constexpr size_t kMaxIniFileSize = 16u << 20;

// Compares plain chars, so the negative char values of two-byte text need no cast, as they would
// for isspace.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// "<folder>\<name>" when it fits the path buffer.
bool join(std::string& out, const char* folder, const char* name) {
  out = std::string(folder) + "\\" + name;
  // Strictly less, to leave room for the terminator: 259 bytes pass, 260 fail. The string is
  // filled either way, so callers must test the result.
  return out.size() < kPathBytes;
}

// The save-folder path an INI write goes to; false (logged) for a name that is not plain.
bool write_path(std::string& path, const char* name) {
  if (!AdvIniPlainName(name)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "ini file name refused [%s]", name);
    return false;
  }
  // Before the save folder is resolved there is nowhere to write.
  return AdvSaveFolderPath[0] != 0 && join(path, AdvSaveFolderPath, name);
}

// ---- commands ----------------------------------------------------------------------------

// get_private_profile_string section, key, default, destination, file
int CmdGetPrivateProfileString(AdvContext* ctx) {
  static const AdvSjisText kNotString(u8"get_private_profile_string はstring型を指定していません。");
  AdvArgs args(ctx);
  const AdvText section = args.Text();
  const AdvText key = args.Text();
  const AdvText fallback = args.Text();
  // The string bit marks a string variable; the remaining bits are its index.
  const uint32_t destination = static_cast<uint32_t>(args.Int());
  const AdvFileName file = args.FileName(false);
  if (!(destination & ADV_OPERAND_STRING_BIT)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", kNotString.c_str());
    AdvSetResult(ctx, -1);
    // The result -1 tells the script of the error. Returning 0 instead would make the run loop log
    // an internal error.
    return 1;
  }
  // An index out of range logs and yields a scratch buffer; the length is reported anyway.
  char* dst = AdvGetVarString(ctx, destination & ~ADV_OPERAND_STRING_BIT);
  char path[kPathBytes];
  size_t length;
  if (AdvProfilePath(path, file.c_str())) {
    length = AdvIniGetString(section.text.c_str(), key.text.c_str(), fallback.text.c_str(), dst,
                             ADV_STRING_VARIABLE_SIZE, path);
  } else {
    // A refused name still delivers the default, trimmed and unquoted just as AdvIniGetString does
    // it, so the script sees the same text as for a missing key.
    AdvSjisCopyCut(dst, ADV_STRING_VARIABLE_SIZE, fallback.text.c_str());
    AdvIniTrimTrailing(dst);
    AdvIniUnquote(dst);
    length = std::strlen(dst);
  }
  AdvSetResult(ctx, static_cast<int32_t>(length));
  return 1;
}

// get_private_profile_int section, key, default, file
int CmdGetPrivateProfileInt(AdvContext* ctx) {
  AdvArgs args(ctx);
  const AdvText section = args.Text();
  const AdvText key = args.Text();
  const int32_t fallback = args.Int();
  const AdvFileName file = args.FileName(false);
  int32_t result = fallback;
  char path[kPathBytes];
  char value[kValueBytes];
  // The order matters: value is uninitialised until AdvIniFindValue succeeds, so it may be trimmed
  // only after that. If any step fails, or nothing is left after trimming, the default stands.
  if (AdvProfilePath(path, file.c_str()) &&
      AdvIniFindValue(value, sizeof value, section.text.c_str(), key.text.c_str(), path) &&
      AdvIniTrimTrailing(value) > 0) {
    // Trimming cut only the end, so blanks in front of the digits are passed over here.
    const char* p = value;
    while (is_blank(*p)) ++p;
    result = AdvParseDec(p, nullptr);
  }
  AdvSetResult(ctx, result);
  return 1;
}

// Common end of both write commands: the script gets 1 or 0, while the handler itself returns 1
// even when the write failed.
int write_entry(AdvContext* ctx, const AdvText& section, const AdvText& key, const std::string& value,
                const AdvFileName& file) {
  std::string path;
  const bool ok = write_path(path, file.c_str()) &&
                  adv::os::write_private_profile_string(section.text.c_str(), key.text.c_str(),
                                                        value.c_str(), path.c_str());
  AdvSetResult(ctx, ok ? 1 : 0);
  return 1;
}

// write_private_profile_string section, key, value, file
int CmdWritePrivateProfileString(AdvContext* ctx) {
  AdvArgs args(ctx);
  const AdvText section = args.Text();
  const AdvText key = args.Text();
  const AdvText value = args.Text();
  const AdvFileName file = args.FileName(false);
  // The quotes keep outer blanks alive: a value of blank, a, blank is read back whole, because
  // trimming stops at the closing quote and only then is the pair removed.
  const std::string stored =
      value.text.size() <= kQuoteLimit ? "\"" + value.text + "\"" : value.text;
  return write_entry(ctx, section, key, stored, file);
}

// write_private_profile_int section, key, value, file
int CmdWritePrivateProfileInt(AdvContext* ctx) {
  AdvArgs args(ctx);
  const AdvText section = args.Text();
  const AdvText key = args.Text();
  const int32_t value = args.Int();
  const AdvFileName file = args.FileName(false);
  // The longest number, -2147483648, needs 12 bytes with its terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return write_entry(ctx, section, key, text, file);
}

const AdvCommandEntry kCommands[] = {
    {0x120024, "get_private_profile_string", CmdGetPrivateProfileString},
    {0x120025, "get_private_profile_int", CmdGetPrivateProfileInt},
    {0x120026, "write_private_profile_string", CmdWritePrivateProfileString},
    {0x120027, "write_private_profile_int", CmdWritePrivateProfileInt},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace

bool AdvIniPlainName(const char* name) {
  if (!name || !name[0] || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (size_t i = 0; name[i]; ++i) {
    const uint8_t c = static_cast<uint8_t>(name[i]);
    // The second byte of a Shift-JIS character can equal a backslash (0x95 0x5C, for example), so
    // the pair is skipped whole. Testing the next byte keeps a lone lead byte at the end from
    // carrying the loop past the terminator.
    if (AdvIsSjisLead(c) && name[i + 1]) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/' || c == ':') return false;
  }
  return true;
}

bool AdvProfilePath(char* dst, const char* name) {
  dst[0] = 0;
  if (!AdvIniPlainName(name)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "ini file name refused [%s]", name ? name : "");
    return false;
  }
  std::string path;
  // The save folder comes first, so an entry written by a script hides the file of the same name
  // in the game folder. A joined path that is too long counts as not found.
  if (AdvSaveFolderPath[0] && join(path, AdvSaveFolderPath, name) && adv::os::path_exists(path.c_str())) {
    AdvSjisCopyCut(dst, kPathBytes, path.c_str());
    return true;
  }
  const char* game = KuvGetFilePath();
  if (game && join(path, game, name) && adv::os::path_exists(path.c_str())) {
    AdvSjisCopyCut(dst, kPathBytes, path.c_str());
    return true;
  }
  // True here does not mean that the file exists; the later read finds that out.
  AdvSjisCopyCut(dst, kPathBytes, name);
  return true;
}

int AdvIniFindValue(char* dst, size_t capacity, const char* section, const char* key,
                    const char* path) {
  std::vector<char> text;
  if (!AdvReadEntry(path, &text, kMaxIniFileSize)) return 0;
  return AdvIniFindValueInText(dst, capacity, section, key, text.data(), text.size());
}

size_t AdvIniGetString(const char* section, const char* key, const char* fallback, char* dst,
                       size_t capacity, const char* path) {
  if (capacity == 0) return 0;
  // The default goes in first because a failed search leaves dst alone, which is why the result of
  // AdvIniFindValue can be ignored.
  AdvSjisCopyCut(dst, capacity, fallback ? fallback : "");
  AdvIniFindValue(dst, capacity, section, key, path);
  // Trim before unquoting, so that the closing quote is the last byte. The default is treated
  // alike: "abc" in quotes with a trailing blank gives abc and length 3.
  AdvIniTrimTrailing(dst);
  AdvIniUnquote(dst);
  return std::strlen(dst);
}
