// Reading ".mix" voice lists: up to eight 32-byte records, each a voice name without extension,
// and the upper-casing their records get. Shared by the voice road, the deferred voice load and
// the favourite voices.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "platform/file.h"
#include "sound/sound_load.h"
#include "sound/sound_state.h"

class AdvVoiceList {
 public:
  // Opens "NAME.mix" through the platform's search path.
  explicit AdvVoiceList(const char* name) {
    char path[ADV_SOUND_NAME + 8];
    std::snprintf(path, sizeof path, "%.31s.mix", name);
    fd_ = KuvFileCreate(path, info_);
  }
  ~AdvVoiceList() {
    if (fd_ >= 0) ::close(fd_);
  }
  AdvVoiceList(const AdvVoiceList&) = delete;
  AdvVoiceList& operator=(const AdvVoiceList&) = delete;

  bool open() const { return fd_ >= 0; }
  // Whether another record is due (eight at most, while the bytes read stay below the size).
  bool more(int index) const { return index < ADV_VOICE_LIST_CHANNELS && read_ < info_[2]; }
  // The next record, bounded to 31 bytes; false for a short read.
  bool next(char (&out)[ADV_SOUND_NAME]) {
    char record[ADV_SOUND_NAME] = {};
    const ssize_t n = ::read(fd_, record, sizeof record);
    if (n > 0) read_ += static_cast<uint32_t>(n);
    else read_ = info_[2];  // nothing more can come
    if (n != static_cast<ssize_t>(sizeof record)) return false;
    record[ADV_SOUND_NAME - 1] = 0;
    AdvSoundNameCopy(out, record);
    return true;
  }
  // Closes the file before the object goes (the BGM is lowered after the file is closed).
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  uint32_t info_[3] = {};
  uint32_t read_ = 0;
};

// ASCII a..z upper-cased; the byte after a byte of 0x80 or more is left as it is.
inline void AdvVoiceNameUpper(char* name, size_t size = ADV_SOUND_NAME) {
  for (size_t i = 0; i < size && name[i]; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80) {
      if (i + 1 >= size || name[i + 1] == 0) break;
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      name[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
}
