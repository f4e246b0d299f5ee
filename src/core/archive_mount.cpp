/*
 * Reads archive.dat, picks field n and hands its archive names to the platform's path search. The
 * list is read whole into memory, cut into fields at "," and then into names at "|", both as
 * Shift-JIS text. A failure before the names are reached ends in a message box and 0. A refused
 * name is only logged, and the names after it are still registered.
 */
#include "core/archive_mount.h"

#include <unistd.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "os/file.h"
#include "os/message_box.h"
#include "platform/file.h"
#include "platform/log.h"
#include "util/sjis.h"

namespace {

constexpr char kArchiveFile[] = "archive.dat";
constexpr size_t kFieldBytes = 260;
// Bounds the allocation in read_list: a size of exactly 1048576 bytes still passes, and one byte
// more counts as a read failure.
constexpr uint32_t kMaxArchiveFileSize = 1u << 20;

void error_box(const char* text) {
  adv::os::message_box(text, "error", adv::os::MB_TOPMOST | adv::os::MB_ICONWARNING);
}

// Opens archive.dat under the platform's file path: "data" first, then "csv".
int open_archive_list(uint32_t info[3]) {
  const char* root = KuvGetFilePath();
  const std::string base = root ? root : "";
  for (const char* folder : {"data", "csv"}) {
    const std::string path = base + "\\" + folder + "\\" + kArchiveFile;
    const int fd = KuvFileCreate(path.c_str(), info);
    if (fd >= 0) return fd;
  }
  return -1;
}

enum class ReadResult { kOk, kNoMemory, kReadFail };

// The whole entry, with a closing NUL.
ReadResult read_list(int fd, const uint32_t info[3], std::vector<char>& text) {
  if (info[2] > kMaxArchiveFileSize) return ReadResult::kReadFail;
  try {
    // The extra zero byte ends the text for AdvSjisField, which is given no source length. The
    // size check above keeps the + 1 from wrapping.
    text.assign(info[2] + 1, 0);
  } catch (const std::bad_alloc&) {
    return ReadResult::kNoMemory;
  }
  if (adv::os::read_file(fd, text.data(), info[2]) != static_cast<int64_t>(info[2]))
    return ReadResult::kReadFail;
  return ReadResult::kOk;
}

// An archive name stays a name under the game folder: no absolute path and no ".." part.
bool acceptable_name(const char* name) {
  if (name[0] == '\\' || name[0] == '/' || (name[0] && name[1] == ':')) return false;
  size_t start = 0;
  for (size_t i = 0;; ++i) {
    const char c = name[i];
    if (c == 0 || c == '\\' || c == '/') {
      // Only a part of exactly two dots is refused: "a\..\b" fails at i = 4 with start = 2, while
      // a part "..." passes.
      if (i - start == 2 && name[start] == '.' && name[start + 1] == '.') return false;
      if (c == 0) return true;
      start = i + 1;
    } else if (AdvIsSjisLead(static_cast<uint8_t>(c)) && name[i + 1]) {
      // The trail byte of a double-byte character can be 0x5C, the backslash code, and must not be
      // taken for a separator. A lead byte right before the NUL skips nothing, so the loop still
      // meets the end.
      ++i;
    }
  }
}

// Registers one archive and touches its ".pac" once through the platform.
void mount_one(const char* name) {
  if (!acceptable_name(name)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "archive name refused [%s]", name);
    return;
  }
  // Registration comes first and stands even when the ".pac" does not open.
  KuvSystemPathSet(name);
  const std::string pac = std::string(name) + ".pac";
  uint32_t info[3] = {};
  const int fd = KuvFileCreate(pac.c_str(), info);
  if (fd < 0) return;
  char head[4];
  adv::os::read_file(fd, head, sizeof head);
  ::close(fd);
}

}  // namespace

int AdvArchiveMount(int n) {
  KuvSystemPathSet("data");
  uint32_t info[3] = {};
  const int fd = open_archive_list(info);
  if (fd < 0) {
    error_box("ArchiveData Fail");
    return 0;
  }
  std::vector<char> text;
  const ReadResult read = read_list(fd, info, text);
  ::close(fd);
  if (read != ReadResult::kOk) {
    error_box(read == ReadResult::kNoMemory ? "ArchiveData Memory Allocate" : "ArchiveData Read Fail");
    return 0;
  }
  char field[kFieldBytes] = {};
  if (n < 0 || AdvSjisField(field, sizeof field, text.data(), n, ',') == 0) {
    error_box("ArchiveData Read Fail");
    return 0;
  }
  // Stripping before the split lets a set run over several lines: "a |\r\n b" becomes "a|b".
  AdvStrStripChars(field, "\r\n \t", static_cast<int>(std::strlen(field)), 4);
  char name[kFieldBytes];
  for (int i = 0; AdvSjisField(name, sizeof name, field, i, '|') != 0; ++i)
    if (name[0]) mount_one(name);
  return 1;
}
