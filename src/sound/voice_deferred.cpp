// Deferred voice loading: the start of a deferred message's voice, the voice-loading job on the
// work thread and the voice side of the frame that finishes the message.
#include "sound/voice_deferred.h"

#include <cstring>

#include "core/context.h"
#include "platform/sound.h"
#include "platform/thread.h"
#include "script/operands.h"
#include "script/script_tables.h"
#include "sound/bgm.h"
#include "sound/sound_load.h"
#include "sound/voice.h"
#include "sound/voice_list.h"
#include "text/text_peers.h"
#include "text/text_window.h"

VoiceLoadWorker AdvVoiceWorker;

namespace {

// The voice being loaded.
char g_deferredVoiceName[ADV_SOUND_NAME];
// What the window takes for the deferred message: the voice of a message that was skipped, or,
// once a load has finished with its voice loaded, that voice.
char g_skippedVoiceName[ADV_SOUND_NAME];
AdvVoiceLoadJob g_job;
// A job was handed to the worker and its end has not been taken yet (main thread only).
bool g_inFlight = false;

void release_message_voices(AdvContext* context) {
  AdvVoiceCallEnd(context);
  AdvVoiceReleaseMessageChannels(context);
  AdvBgvDuck(context, nullptr);
}

void start_job(AdvContext* context) {
  g_job = {context, 0, g_deferredVoiceName, 0, 0, 1, false};
  AdvVoiceWorker.reset();
  AdvVoiceWorker.setTarget(&g_job);
  g_inFlight = true;
  // Without a running work thread (the platform is ending) the job runs here and now.
  if (!KuvAttachWorkProcess(AdvVoiceLoadWorkerRun, &AdvVoiceWorker)) AdvVoiceLoadWorkerRun(&AdvVoiceWorker);
}

int32_t load_single(AdvVoiceLoadJob& job) {
  AdvSoundState& s = job.context->sound;
  const auto flags = static_cast<uint32_t>(job.flags);
  const int n = job.channel;
  AdvVoiceChannel& ch = s.voice[n];
  ch.hSound = AdvSoundLoad(job.context, job.name, ADV_SOUND_TYPE_VOICE, 0.0f, nullptr);
  if (!ch.hSound) {
    AdvVoiceCheck(job.name, 0);
    return 0;
  }
  AdvVoiceChannelDress(s, ch, job.name, flags);
  if (!(flags & ADV_VOICE_NO_BGM_LOWERING) && n != ADV_VOICE_CHANNELS - 1) AdvBgmAutoVolume(s, true);
  AdvBgvDuck(job.context, job.name);
  if (flags & ADV_VOICE_WAIT) s.dwVoiceWaitMask |= 1u << n;
  return 2;
}

int32_t load_list(AdvVoiceLoadJob& job, AdvVoiceList& list) {
  AdvSoundState& s = job.context->sound;
  const auto flags = static_cast<uint32_t>(job.flags);
  job.foundList = true;
  AdvVoiceReleaseMessageChannels(job.context);
  AdvBgvDuck(job.context, nullptr);
  for (int i = 0; list.more(i); ++i) {
    char name[ADV_SOUND_NAME];
    if (!list.next(name)) continue;
    AdvVoiceNameUpper(name);
    AdvVoiceChannel& ch = s.voice[i];
    ch.hSound = AdvSoundLoad(job.context, name, ADV_SOUND_TYPE_VOICE, 0.0f, nullptr);
    if (ch.hSound) AdvVoiceChannelDress(s, ch, name, flags);
    else AdvVoiceCheck(name, 0);
    if (flags & ADV_VOICE_WAIT) s.dwVoiceWaitMask |= 1u << i;
  }
  list.close();
  if (!(flags & ADV_VOICE_NO_BGM_LOWERING)) AdvBgmAutoVolume(s, true);
  return 2;
}

// The loaded channels start, as the job's flags and fade say.
void start_loaded(AdvSoundState& s, const AdvVoiceLoadJob& job) {
  const int32_t loop = job.flags & ADV_VOICE_LOOP;
  for (int i = 0; i < ADV_VOICE_LIST_CHANNELS; ++i) {
    const KuvHandle h = s.voice[i].hSound;
    if (!h) continue;
    if (job.flags & ADV_VOICE_FADE) KuvSoundPlayFade(h, loop, job.fade);
    else KuvSoundPlay(h, loop);
  }
}

// The frame that sees the worker done: the voices start, and the window will take the name.
void finish(AdvContext* context) {
  g_inFlight = false;
  AdvVoiceLoadPendingSet(0);
  g_skippedVoiceName[0] = 0;
  if (AdvVoiceWorker.getResult() != 2) return;
  if (g_job.foundList) AdvVoiceCallEnd(context);
  start_loaded(context->sound, g_job);
  AdvSoundNameCopy(g_skippedVoiceName, g_deferredVoiceName);
}

}  // namespace

void VoiceLoadWorker::run() {
  reset();
  auto* job = static_cast<AdvVoiceLoadJob*>(getTarget());
  setResult(0);
  const int32_t r = AdvVoiceLoadRun(job);
  setResult(r);
  setDone(true);
}

void AdvVoiceLoadWorkerRun(void* worker) { static_cast<ThreadBaseWorker*>(worker)->run(); }

int32_t AdvVoiceLoadRun(AdvVoiceLoadJob* job) {
  if (!job || !job->context || job->channel < 0 || job->channel >= ADV_VOICE_CHANNELS) return 0;
  job->context->sound.dwVoiceWaitMask = 0;
  AdvVoiceList list(job->name);
  if (list.open()) return load_list(*job, list);
  return load_single(*job);
}

int AdvTextVoicePrepare(AdvContext* context) {
  AdvVoiceLoadPendingSet(1);
  AdvTextWindow& window = context->textWindow;
  g_deferredVoiceName[0] = 0;
  g_skippedVoiceName[0] = 0;
  std::memset(window.szVoice, 0, sizeof window.szVoice);
  AdvSoundState& s = context->sound;
  if (window.dwVoice != ADV_OPERAND_NONE) {
    AdvGetFileName(context, g_deferredVoiceName, window.dwVoice, true);
    if (!AdvVoiceOptionalMissing(s, g_deferredVoiceName)) {
      release_message_voices(context);
      s.dwVoiceWaitMask = 0;
      if (g_deferredVoiceName[0] && !AdvSoundSkipHas(context, ADV_SKIP_VOICE_BITS)) {
        start_job(context);
        return 0;
      }
      if (g_deferredVoiceName[0]) {
        AdvVoiceCheck(g_deferredVoiceName, 1);
        AdvSoundNameCopy(g_skippedVoiceName, g_deferredVoiceName);
        AdvVoiceLoadPendingSet(0);
        return 1;
      }
    }
  }
  if (s.config.bVoiceCut) release_message_voices(context);
  AdvVoiceLoadPendingSet(0);
  return 1;
}

int AdvTextVoiceWorkerDone(AdvContext* context) {
  if (!g_inFlight) return 1;
  if (!AdvVoiceWorker.isDone()) return 0;
  finish(context);
  return 1;
}

const char* AdvSkippedVoiceName() { return g_skippedVoiceName; }
