// The message window's own release of the voice channels.
#include "text/text_peers.h"

#include <cstring>

#include "core/context.h"
#include "platform/sound.h"

void AdvTextVoicesRelease(AdvContext* context) {
  for (int i = 0; i < 8; ++i) {
    AdvVoiceChannel& channel = context->sound.voice[i];
    if (channel.hSound) KuvSoundRelease(channel.hSound);
    std::memset(&channel, 0, sizeof channel);
  }
  AdvBgvDuck(context, nullptr);
}
