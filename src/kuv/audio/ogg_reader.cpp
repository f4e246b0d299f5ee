// Ogg Vorbis files decoded whole through libvorbisfile, read from memory.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "kuv/audio/pcm.h"

namespace kuv::audio {
namespace {

struct Memory {
  const uint8_t* data;
  size_t size;
  size_t at;
};

size_t memory_read(void* buffer, size_t size, size_t count, void* source) {
  Memory& m = *static_cast<Memory*>(source);
  if (size == 0) return 0;
  const size_t n = std::min(count, (m.size - m.at) / size);
  std::memcpy(buffer, m.data + m.at, n * size);
  m.at += n * size;
  return n;
}

int memory_seek(void* source, ogg_int64_t offset, int whence) {
  Memory& m = *static_cast<Memory*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m.at)
                                                                   : static_cast<ogg_int64_t>(m.size);
  ogg_int64_t to = base + offset;
  if (to < 0 || to > static_cast<ogg_int64_t>(m.size)) return -1;
  m.at = static_cast<size_t>(to);
  return 0;
}

long memory_tell(void* source) { return static_cast<long>(static_cast<Memory*>(source)->at); }

bool fail(std::string& error, const char* message) {
  error = message;
  return false;
}

bool read_all(OggVorbis_File& file, int channels, int rate, Pcm& out, std::string& error) {
  char buffer[16384];
  int current = -1;
  for (;;) {
    long n = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &current);
    if (n == 0) return true;
    if (n == OV_HOLE) continue;
    if (n < 0) return fail(error, "corrupt Vorbis data");
    const vorbis_info* info = ov_info(&file, current);
    if (!info || info->channels != channels || info->rate != rate)
      return fail(error, "chained streams of different formats");
    const size_t count = static_cast<size_t>(n) / 2;
    if ((out.samples.size() + count) / static_cast<size_t>(channels) > kMaxFrames)
      return fail(error, "sound too long");
    const size_t at = out.samples.size();
    out.samples.resize(at + count);
    std::memcpy(out.samples.data() + at, buffer, count * 2);
  }
}

}  // namespace

bool decode_ogg(const uint8_t* data, size_t size, Pcm& out, std::string& error) {
  out = Pcm{};
  Memory memory{data, size, 0};
  ov_callbacks callbacks{memory_read, memory_seek, nullptr, memory_tell};
  OggVorbis_File file;
  if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0)
    return fail(error, "not an Ogg Vorbis stream");
  const vorbis_info* info = ov_info(&file, -1);
  bool ok = info != nullptr;
  if (!ok) error = "no stream information";
  if (ok && (info->channels < 1 || info->channels > 2)) ok = fail(error, "unsupported channel count");
  if (ok && (info->rate < kMinFileRate || info->rate > kMaxFileRate)) ok = fail(error, "bad sample rate");
  if (ok) {
    out.channels = info->channels;
    out.rate = static_cast<int>(info->rate);
    ok = read_all(file, out.channels, out.rate, out, error);
  }
  ov_clear(&file);
  if (ok) out.samples.resize(out.frames() * static_cast<size_t>(out.channels));
  else out = Pcm{};
  return ok;
}

}  // namespace kuv::audio
