#include "sound/sound_state.h"

#include <atomic>

namespace {

// Set while a deferred voice load runs on the work thread.
std::atomic<int> g_voice_load_pending{0};

}  // namespace

int AdvVoiceLoadPending(AdvContext*) { return g_voice_load_pending.load(); }
void AdvVoiceLoadPendingSet(int pending) { g_voice_load_pending.store(pending ? 1 : 0); }

void AdvSoundReleaseAll(AdvContext* context) {
  AdvSeReleaseAll(context);
  AdvBgmReleaseAll(context);
  AdvVoiceReleaseAll(context);
}
