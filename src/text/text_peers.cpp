// Weak stand-ins for the calls of text_peers.h whose owners have not built them yet.
#include "text/text_peers.h"

#include <cstring>

#include "core/context.h"
#include "platform/sound.h"

#define ADV_WEAK __attribute__((weak))

ADV_WEAK int AdvTextVoiceStart(AdvContext*, uint32_t) { return 0; }
ADV_WEAK void AdvVoiceCallEnd(AdvContext*) {}
ADV_WEAK void AdvVoiceCallStart(AdvContext*) {}
ADV_WEAK int AdvVoicePlayFile(AdvContext*, int, const char*, int, int, int) { return 0; }
ADV_WEAK void AdvBgvDuck(AdvContext*, const char*) {}
ADV_WEAK int AdvVoiceIsAudible(AdvContext*, int) { return 1; }

ADV_WEAK void AdvButtonView(AdvContext*, int, int, int) {}
ADV_WEAK void AdvButtonSetState(AdvContext*, int, int, int, int) {}
ADV_WEAK void AdvButtonResetRow(AdvContext*, int, int) {}
ADV_WEAK void AdvSelectShow(AdvContext*, int) {}

ADV_WEAK void AdvFaceShow(AdvContext*, int) {}
ADV_WEAK void AdvActionClearReserve(AdvContext*) {}

ADV_WEAK void AdvSavePointTake(AdvContext*, uint32_t) {}
ADV_WEAK int AdvSnapshotResume(AdvContext*) { return 0; }

void AdvTextVoicesRelease(AdvContext* context) {
  for (int i = 0; i < 8; ++i) {
    AdvVoiceChannel& channel = context->sound.voice[i];
    if (channel.hSound) KuvSoundRelease(channel.hSound);
    std::memset(&channel, 0, sizeof channel);
  }
  AdvBgvDuck(context, nullptr);
}
