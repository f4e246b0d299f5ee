// Sound files read through the platform's search path and decoded by content.
#include <unistd.h>

#include <cstring>
#include <string>

#include "kuv/audio/pcm.h"
#include "platform/file.h"
#include "platform/log.h"

namespace kuv::audio {
namespace {

// Short reads are carried on until SIZE bytes are in. An end of file or an error before that gives
// false; a size of 0 succeeds without reading.
bool read_fd(int fd, size_t size, std::vector<uint8_t>& out) {
  out.resize(size);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, out.data() + done, size - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// 1 read, 0 present but unreadable (ERROR says why), -1 absent.
int read_file(const char* name, std::vector<uint8_t>& out, std::string& error) {
  uint32_t info[3] = {};
  const int fd = KuvFileCreate(name, info);
  if (fd < 0) return -1;
  // The third word of INFO is taken as the length in bytes, and is checked before OUT is sized
  // from it.
  const bool small = info[2] <= kMaxFileBytes;
  const bool ok = small && read_fd(fd, info[2], out);
  ::close(fd);
  if (!ok) error = small ? "read error" : "file too large";
  return ok ? 1 : 0;
}

}  // namespace

// The first four bytes pick the decoder, so the file's name plays no part. RIFX goes to decode_wav
// as well, which refuses it with its own message.
bool decode_sound(const uint8_t* data, size_t size, Pcm& out, std::string& error) {
  const bool wav = size >= 4 && (std::memcmp(data, "RIFF", 4) == 0 || std::memcmp(data, "RF64", 4) == 0 ||
                                 std::memcmp(data, "RIFX", 4) == 0);
  if (wav) return decode_wav(data, size, out, error);
  if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) return decode_ogg(data, size, out, error);
  out = Pcm{};
  error = "neither WAV nor Ogg Vorbis";
  return false;
}

bool load_sound_file(const char* name, Pcm& out) {
  if (!name || !*name) return false;
  std::vector<uint8_t> bytes;
  std::string error;
  const int read = read_file(name, bytes, error);
  // An absent file is not logged; the caller just gets false.
  if (read < 0) return false;
  // Decoding runs only after a full read, so ERROR holds the reason of whichever step failed.
  if (read > 0 && decode_sound(bytes.data(), bytes.size(), out, error)) return true;
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "sound: cannot load %s: %s", name, error.c_str());
  return false;
}

}  // namespace kuv::audio
