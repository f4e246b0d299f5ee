// Platform functions: sound family.
//
// Sound types: 0 movie, 1 voice, 2 background voice, 3 BGM, 4..6 SE groups (see KUV_SOUND_*).
// Volumes are 0..10000 (linear), pans -10000 (left) .. 10000 (right). The gain of a sound is
// master x type volume x channel volume x load gain x its fade and pause envelopes.
//
// A handle keeps its channel in the low 4 bits, a generation above them and its type in the top
// 4 bits. It stays valid after the sound ends until KuvSoundRelease; 0 and stale handles are
// accepted everywhere and do nothing (getters return 0).
//
// KuvSoundLoad(path, type, params): decodes an Ogg Vorbis or WAV file (integer, float, A-law or
// mu-law samples; more than two channels mixed down to stereo) found through the
// search path; params is a four-word block {use, p1, p2, p3} kept with the sound (may be null).
// KuvSoundLoadEx adds a load gain (a factor, e.g. 1.5). KuvSoundLoadSetReserved returns a handle
// at once and loads the data when the frame ends (the name may lack its extension: ".ogg" and
// ".wav" are tried); KuvSoundSetReserved(type, handle, 0) cancels such a pending load.
// KuvSoundPlay/KuvSoundPlayFade start from the beginning; KuvSoundPlayIs is nonzero from then on,
// through fades and pauses, until the sound ends or is stopped. KuvSoundGetState: 0 stopped,
// 1 playing, 2 fading out, 3 paused. KuvSoundPause(handle, 1 pause / 0 resume, ms) with no change
// of state does nothing. Frequency <= 0 means the file's own rate.
//
// BGM (type 3) has two channels. The calls without a type argument (KuvSoundGetParam,
// KuvSoundGetStatus, KuvSoundGetNowChannel) number them by age: BGM channel 0 holds the newest
// BGM load, channel 1 the one before it. docs/platform.md gives the rule and the parameter table.
#pragma once
#include <cstdint>
#include "platform/api.h"

enum {
  KUV_SOUND_MOVIE = 0,
  KUV_SOUND_VOICE = 1,
  KUV_SOUND_BGV = 2,
  KUV_SOUND_BGM = 3,
  KUV_SOUND_SE1 = 4,
  KUV_SOUND_SE0 = 5,
  KUV_SOUND_SE2 = 6,
  KUV_SOUND_TYPES = 7
};

// KuvSoundGetState values.
enum { KUV_SOUND_STOPPED = 0, KUV_SOUND_PLAYING = 1, KUV_SOUND_FADING_OUT = 2, KUV_SOUND_PAUSED = 3 };

#define KUV_SOUND_FUNCTIONS(X)                                                                   \
  X(KuvHandle, KuvSoundLoad, (const char* path, int32_t type, const int32_t* params),            \
    (path, type, params))                                                                        \
  X(KuvHandle, KuvSoundLoadEx, (const char* path, int32_t type, const int32_t* params, float gain), \
    (path, type, params, gain))                                                                  \
  X(KuvHandle, KuvSoundLoadSetReserved, (const char* path, int32_t type, const int32_t* params), \
    (path, type, params))                                                                        \
  X(int32_t, KuvSoundSetReserved, (int32_t type, KuvHandle sound, int32_t on), (type, sound, on)) \
  X(int32_t, KuvSoundRelease, (KuvHandle sound), (sound))                                        \
  X(int32_t, KuvSoundReleaseEx, (int32_t type), (type))                                          \
  X(int32_t, KuvSoundPlay, (KuvHandle sound, int32_t loop), (sound, loop))                       \
  X(int32_t, KuvSoundPlayFade, (KuvHandle sound, int32_t loop, int32_t ms), (sound, loop, ms))   \
  X(int32_t, KuvSoundPlayIs, (KuvHandle sound), (sound))                                         \
  X(int32_t, KuvSoundStop, (KuvHandle sound), (sound))                                           \
  X(int32_t, KuvSoundStopFade, (KuvHandle sound, int32_t ms), (sound, ms))                       \
  X(int32_t, KuvSoundPause, (KuvHandle sound, int32_t pause, int32_t ms), (sound, pause, ms))    \
  X(int32_t, KuvSoundGetState, (KuvHandle sound), (sound))                                       \
  X(int32_t, KuvSoundSetPrimaryVolume, (int32_t volume), (volume))                               \
  X(int32_t, KuvSoundSetVolume, (int32_t volume, int32_t type), (volume, type))                  \
  X(int32_t, KuvSoundSetVolumeChannel, (KuvHandle sound, int32_t volume), (sound, volume))       \
  X(int32_t, KuvSoundGetVolumeChannel, (KuvHandle sound), (sound))                               \
  X(int32_t, KuvSoundSetPanChannel, (KuvHandle sound, int32_t pan), (sound, pan))                \
  X(int32_t, KuvSoundSetFreq, (KuvHandle sound, int32_t frequency), (sound, frequency))          \
  X(int32_t, KuvSoundGetFreq, (KuvHandle sound), (sound))                                        \
  X(int32_t, KuvSoundGetChannelCount, (int32_t type), (type))                                    \
  X(int32_t, KuvSoundGetNowChannel, (void), ())                                                  \
  X(int32_t, KuvSoundGetStatus, (int32_t channel), (channel))                                    \
  X(int32_t, KuvSoundGetParam, (int32_t channel, int32_t number), (channel, number))             \
  X(int32_t, KuvSoundGetParamByType, (int32_t type, int32_t channel, int32_t number),            \
    (type, channel, number))                                                                     \
  /* voice speed: an offset in percent from normal speed (0); returns the offset in effect */    \
  X(float, KuvSetVoiceSpeed, (float offset), (offset))                                           \
  X(float, KuvGetVoiceSpeed, (void), ())

KUV_DECLARE(KUV_SOUND_FUNCTIONS)
