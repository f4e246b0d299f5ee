// Files of more than two channels mixed down to stereo with the usual weights of each speaker.
#include <algorithm>
#include <bit>
#include <cmath>

#include "kuv/audio/pcm.h"

namespace kuv::audio {
namespace {

constexpr float kMinus3dB = 0.70710678f;

struct Weights {
  float left, right;
};

Weights weights_of(uint32_t speaker) {
  switch (speaker) {
    case kFrontLeft:
    case kFrontLeftOfCenter: return {1, 0};
    case kFrontRight:
    case kFrontRightOfCenter: return {0, 1};
    case kFrontCenter: return {kMinus3dB, kMinus3dB};
    case kBackCenter: return {0.5f, 0.5f};
    case kBackLeft:
    case kSideLeft: return {kMinus3dB, 0};
    case kBackRight:
    case kSideRight: return {0, kMinus3dB};
    default: return {0, 0};  // low frequency, the top speakers, no position
  }
}

// The layouts a channel count has when its file names none.
constexpr uint32_t kDefaultMasks[kMaxFileChannels + 1] = {
    0,
    kFrontCenter,
    kFrontLeft | kFrontRight,
    kFrontLeft | kFrontRight | kFrontCenter,
    kFrontLeft | kFrontRight | kBackLeft | kBackRight,
    kFrontLeft | kFrontRight | kFrontCenter | kBackLeft | kBackRight,
    kFrontLeft | kFrontRight | kFrontCenter | kLowFrequency | kBackLeft | kBackRight,
    kFrontLeft | kFrontRight | kFrontCenter | kLowFrequency | kBackCenter | kSideLeft | kSideRight,
    kFrontLeft | kFrontRight | kFrontCenter | kLowFrequency | kBackLeft | kBackRight | kSideLeft |
        kSideRight,
};

}  // namespace

void wav_speakers(uint32_t mask, int channels, uint32_t* speakers) {
  channels = std::clamp(channels, 0, kMaxFileChannels);
  if (std::popcount(mask) != channels) mask = kDefaultMasks[channels];
  for (int i = 0; i < channels; ++i) {
    speakers[i] = mask & (~mask + 1);  // the lowest bit left
    mask &= mask - 1;
  }
}

StereoDownmix::StereoDownmix(const uint32_t* speakers, int channels)
    : channels_(std::clamp(channels, 1, kMaxFileChannels)) {
  float left_sum = 0, right_sum = 0;
  for (int i = 0; i < channels_; ++i) {
    const Weights w = weights_of(speakers[i]);
    left_[i] = w.left, right_[i] = w.right;
    left_sum += w.left, right_sum += w.right;
  }
  for (int i = 0; i < channels_; ++i) {
    // A side no speaker feeds hears every channel alike.
    left_[i] = left_sum > 0 ? left_[i] / left_sum : 1.0f / channels_;
    right_[i] = right_sum > 0 ? right_[i] / right_sum : 1.0f / channels_;
  }
}

void StereoDownmix::append(const int16_t* frames, size_t count, std::vector<int16_t>& out) const {
  const size_t at = out.size();
  out.resize(at + 2 * count);
  for (size_t f = 0; f < count; ++f) {
    const int16_t* in = frames + f * static_cast<size_t>(channels_);
    float left = 0, right = 0;
    for (int c = 0; c < channels_; ++c) left += left_[c] * in[c], right += right_[c] * in[c];
    // The weights of a side sum to 1: the sums stay inside the 16-bit range.
    out[at + 2 * f] = static_cast<int16_t>(std::lrint(std::clamp(left, -32768.0f, 32767.0f)));
    out[at + 2 * f + 1] = static_cast<int16_t>(std::lrint(std::clamp(right, -32768.0f, 32767.0f)));
  }
}

}  // namespace kuv::audio
