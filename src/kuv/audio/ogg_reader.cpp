// Ogg Vorbis files decoded whole through libvorbisfile, read from memory.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "kuv/audio/pcm.h"

namespace kuv::audio {
namespace {

// A read cursor over bytes the caller owns; AT stays within 0..SIZE, which the subtraction in
// memory_read relies on.
struct Memory {
  const uint8_t* data;
  size_t size;
  size_t at;
};

// Works like fread: it returns the number of whole items copied, and 0 at the end of the data. A
// trailing partial item is not consumed.
size_t memory_read(void* buffer, size_t size, size_t count, void* source) {
  Memory& m = *static_cast<Memory*>(source);
  if (size == 0) return 0;
  const size_t n = std::min(count, (m.size - m.at) / size);
  std::memcpy(buffer, m.data + m.at, n * size);
  m.at += n * size;
  return n;
}

// A target outside 0..size is refused and leaves the cursor where it was; the end itself is
// allowed.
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

// Returns false so that a caller can set the message and its result in one expression.
bool fail(std::string& error, const char* message) {
  error = message;
  return false;
}

// The speakers of Vorbis's channel orders for 3..8 channels.
constexpr uint32_t kVorbisSpeakers[kMaxFileChannels + 1][kMaxFileChannels] = {
    {}, {}, {},
    {kFrontLeft, kFrontCenter, kFrontRight},
    {kFrontLeft, kFrontRight, kBackLeft, kBackRight},
    {kFrontLeft, kFrontCenter, kFrontRight, kBackLeft, kBackRight},
    {kFrontLeft, kFrontCenter, kFrontRight, kBackLeft, kBackRight, kLowFrequency},
    {kFrontLeft, kFrontCenter, kFrontRight, kSideLeft, kSideRight, kBackCenter, kLowFrequency},
    {kFrontLeft, kFrontCenter, kFrontRight, kSideLeft, kSideRight, kBackLeft, kBackRight,
     kLowFrequency},
};

// Every chained stream must have the first one's format. More than two channels are mixed down
// to stereo as they come.
bool read_all(OggVorbis_File& file, int channels, int rate, Pcm& out, std::string& error) {
  int16_t buffer[8192];
  int current = -1;
  // Used only above two channels; the empty table rows of mono and stereo never reach the output.
  const StereoDownmix downmix(kVorbisSpeakers[std::min(channels, kMaxFileChannels)], channels);
  for (;;) {
    // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples; the size and the result
    // are in bytes.
    long n = ov_read(&file, reinterpret_cast<char*>(buffer), sizeof buffer, 0, 2, 1, &current);
    if (n == 0) return true;
    // A hole is a gap in the data, not its end: decoding goes on behind it.
    if (n == OV_HOLE) continue;
    if (n < 0) return fail(error, "corrupt Vorbis data");
    // Checked after each read, because CURRENT can move on to another chained stream with its own
    // format.
    const vorbis_info* info = ov_info(&file, current);
    if (!info || info->channels != channels || info->rate != rate)
      return fail(error, "chained streams of different formats");
    // Bytes to samples to frames: 12000 bytes of 6 channels are 6000 samples, or 1000 frames.
    const size_t frames = static_cast<size_t>(n) / 2 / static_cast<size_t>(channels);
    // Tested before the append, so OUT never grows past the limit. It counts frames, not time: at
    // 96 kHz it is reached after 10 minutes.
    if (out.frames() + frames > kMaxFrames) return fail(error, "sound too long");
    if (channels > 2) {
      downmix.append(buffer, frames, out.samples);
    } else {
      out.samples.insert(out.samples.end(), buffer, buffer + frames * static_cast<size_t>(channels));
    }
  }
}

}  // namespace

// On failure OUT is empty and ERROR holds the reason.
bool decode_ogg(const uint8_t* data, size_t size, Pcm& out, std::string& error) {
  out = Pcm{};
  Memory memory{data, size, 0};
  // There is no close callback, as the bytes stay with the caller. MEMORY must live until
  // ov_clear, since FILE keeps a pointer to it.
  ov_callbacks callbacks{memory_read, memory_seek, nullptr, memory_tell};
  OggVorbis_File file;
  if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0)
    return fail(error, "not an Ogg Vorbis stream");
  // Opening a chained file leaves libvorbisfile at its last stream: the decode starts over at the
  // first one, whose format every stream must share.
  const vorbis_info* info = ov_info(&file, 0);
  bool ok = info != nullptr;
  if (!ok) error = "no stream information";
  if (ok && ov_seekable(&file) && ov_pcm_seek(&file, 0) != 0) ok = fail(error, "corrupt Vorbis data");
  if (ok && info->channels < 1) ok = fail(error, "no channels");
  if (ok && info->channels > kMaxFileChannels) ok = fail(error, "more than 8 channels");
  if (ok && (info->rate < kMinFileRate || info->rate > kMaxFileRate)) ok = fail(error, "bad sample rate");
  if (ok) {
    // The format has to be set before read_all: with channels at 0, out.frames() would return 0
    // and the length limit would not work.
    out.file_channels = info->channels;
    out.channels = std::min(info->channels, 2);
    out.rate = static_cast<int>(info->rate);
    ok = read_all(file, info->channels, out.rate, out, error);
  }
  // Reached on success and failure alike once the file is open. INFO belongs to FILE and must not
  // be used after this.
  ov_clear(&file);
  // Drops the samples decoded before an error.
  if (!ok) out = Pcm{};
  return ok;
}

}  // namespace kuv::audio
