// The mixer under a full load: 2 BGM, 16 SE, 9 voices and 8 background voices, all playing with
// fades, pauses and pans for 60 seconds of audio, mixed in frames of 1/60 s. The reference is
// decoding the same Ogg data alone with libvorbisfile: 60 seconds of every one of the 35 sounds.
// Prints CPU time per second of audio for both and their ratio.
#include <time.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kuv/audio/audio.h"
#include "kuv/audio/mixer.h"
#include "kuv/core/options.h"
#include "platform/file.h"
#include "platform/sound.h"
#include "support/wav_files.h"

namespace {

constexpr int kSeconds = 60;
constexpr size_t kFrameBlock = 800;  // 1/60 s at 48 kHz

double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// A chord of two sines as a 16-bit WAV file.
void write_wav(const std::string& path, int rate, int channels, double seconds, double hz) {
  const auto frames = static_cast<size_t>(seconds * rate);
  auto values = advtest::SineSamples(hz, 0.3, rate, channels, frames);
  const auto fifth = advtest::SineSamples(hz * 1.5, 0.2, rate, channels, frames);
  for (size_t i = 0; i < values.size(); ++i) values[i] += fifth[i];
  const auto b = advtest::PcmWavBytes(rate, channels, 16, values);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

struct Source {
  std::string name;
  int type;
  int rate, channels;
  double seconds, hz;
};

// Decodes FILE again and again until SECONDS of its audio have come out.
void decode_for(const std::string& file, double seconds) {
  double done = 0;
  char buffer[16384];
  while (done < seconds) {
    OggVorbis_File vf;
    if (ov_fopen(file.c_str(), &vf) != 0) std::exit(1);
    const vorbis_info* info = ov_info(&vf, -1);
    const double bytes_per_second = info->rate * info->channels * 2.0;
    int section = 0;
    long n;
    while (done < seconds && (n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0)
      done += n / bytes_per_second;
    ov_clear(&vf);
  }
}

}  // namespace

int main() {
  char pattern[] = "/tmp/bench-mix-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  const std::vector<Source> files = {
      {"bgm_a", 3, 44100, 2, 10.0, 220}, {"bgm_b", 3, 44100, 2, 10.0, 247}, {"se_a", 5, 44100, 1, 1.0, 880},
      {"se_b", 4, 22050, 1, 0.5, 660},   {"se_c", 6, 48000, 2, 1.5, 440},   {"voice_a", 1, 48000, 1, 3.0, 300},
      {"voice_b", 1, 44100, 1, 2.0, 350}, {"bgv_a", 2, 22050, 1, 4.0, 200},  {"bgv_b", 2, 32000, 1, 5.0, 180},
  };
  for (const Source& s : files) {
    const std::string wav = folder + "/" + s.name + ".wav";
    write_wav(wav, s.rate, s.channels, s.seconds, s.hz);
    if (!advtest::EncodeOgg(wav, folder + "/" + s.name + ".ogg")) {
      std::fprintf(stderr, "bench_mix: oggenc failed\n");
      return 1;
    }
    unlink(wav.c_str());
  }
  kuv::options().game_folder = folder;
  KuvSystemPathInit();

  // The 35 sounds: which file each plays.
  std::vector<std::string> plays = {"bgm_a", "bgm_b"};
  for (int i = 0; i < 16; ++i) plays.push_back(i % 3 == 0 ? "se_a" : i % 3 == 1 ? "se_b" : "se_c");
  for (int i = 0; i < 9; ++i) plays.push_back(i % 2 ? "voice_b" : "voice_a");
  for (int i = 0; i < 8; ++i) plays.push_back(i % 2 ? "bgv_b" : "bgv_a");
  std::vector<KuvHandle> handles;
  for (const std::string& name : plays) {
    int type = 0;
    for (const Source& s : files)
      if (s.name == name) type = s.type;
    const KuvHandle h = KuvSoundLoad((name + ".ogg").c_str(), type, nullptr);
    if (!h) return 1;
    KuvSoundPlayFade(h, 1, 500 + 100 * static_cast<int>(handles.size()));
    KuvSoundSetPanChannel(h, static_cast<int>(handles.size()) * 577 % 20001 - 10000);
    handles.push_back(h);
  }

  std::vector<float> block(kFrameBlock * 2);
  const double mix_start = cpu_seconds();
  for (int frame = 0; frame < kSeconds * 60; ++frame) {
    // Every half second one sound changes: a pause, a resume, a fade-out or a fresh fade-in.
    if (frame % 30 == 0) {
      const KuvHandle h = handles[(frame / 30) % handles.size()];
      switch ((frame / 30 / handles.size()) % 4) {
        case 0: KuvSoundPause(h, 1, 300); break;
        case 1: KuvSoundPause(h, 0, 300); break;
        case 2: KuvSoundStopFade(h, 400); break;
        default: KuvSoundPlayFade(h, 1, 400); break;
      }
    }
    kuv::audio::mix_frames(block.data(), kFrameBlock);
  }
  const double mix_cpu = cpu_seconds() - mix_start;

  const double decode_start = cpu_seconds();
  for (const std::string& name : plays) decode_for(folder + "/" + name + ".ogg", kSeconds);
  const double decode_cpu = cpu_seconds() - decode_start;

  KuvSoundReleaseEx(1), KuvSoundReleaseEx(2), KuvSoundReleaseEx(3);
  KuvSoundReleaseEx(4), KuvSoundReleaseEx(5), KuvSoundReleaseEx(6);
  for (const Source& s : files) unlink((folder + "/" + s.name + ".ogg").c_str());
  rmdir(folder.c_str());

  std::printf("mix of 35 sounds:          %.3f ms CPU per second of audio\n", mix_cpu * 1000 / kSeconds);
  std::printf("decoding their Ogg alone:  %.3f ms CPU per second of audio\n", decode_cpu * 1000 / kSeconds);
  std::printf("mix / decode:              %.3f\n", mix_cpu / decode_cpu);
  return 0;
}
