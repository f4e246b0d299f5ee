// The voice of a message: the road the message window takes to speak.
#include <cstring>

#include "core/context.h"
#include "platform/log.h"
#include "script/operands.h"
#include "script/script_tables.h"
#include "sound/sound_load.h"
#include "sound/voice.h"
#include "text/history.h"
#include "text/text_window.h"
#include "util/sjis.h"

namespace {

// The per-character entry that decides whether a message voice plays: the first set entry whose
// prefix begins NAME, else the entry for the others when it is set; null when none counts.
const AdvVoiceInfo* deciding_entry(const AdvSoundConfig& c, const char* name) {
  for (int i = 0; i < ADV_VOICE_INFO_OTHERS; ++i) {
    const AdvVoiceInfo& info = c.voiceInfo[i];
    if (info.bSet && AdvSoundPrefixIsNoCase(name, info.szPrefix)) return &info;
  }
  const AdvVoiceInfo& others = c.voiceInfo[ADV_VOICE_INFO_OTHERS];
  return others.bSet ? &others : nullptr;
}

// No entry keeps a voice silent unless it says so.
bool table_lets_play(const AdvSoundConfig& c, const char* name) {
  const AdvVoiceInfo* entry = deciding_entry(c, name);
  return !entry || (entry->bEnable && entry->lVolume > 0);
}

void set_window_voice(AdvTextWindow& window, const char* name) {
  AdvSjisCopyCut(window.szVoice, sizeof window.szVoice, name);
}

// A message without a voice: with voice cut on, the voices of the last message stop.
int no_voice(AdvContext* context) {
  if (context->sound.config.bVoiceCut) {
    AdvVoiceCallEnd(context);
    AdvVoiceReleaseMessageChannels(context);
    AdvBgvDuck(context, nullptr);
  }
  return 0;
}

}  // namespace

int AdvTextVoiceStart(AdvContext* context, uint32_t voice_operand) {
  AdvTextWindow& window = context->textWindow;
  std::memset(window.szVoice, 0, sizeof window.szVoice);
  if (voice_operand == ADV_OPERAND_NONE) return no_voice(context);
  char name[ADV_SOUND_NAME];
  AdvGetFileName(context, name, voice_operand, true);
  AdvSoundState& s = context->sound;
  if (!name[0] || AdvVoiceOptionalMissing(s, name)) return no_voice(context);
  if (table_lets_play(s.config, name)) {
    AdvVoiceCallEnd(context);
    AdvVoiceReleaseMessageChannels(context);
    AdvBgvDuck(context, nullptr);
    if (AdvVoicePlayFile(context, 0, name, 0, 0, 1) == ADV_VOICE_NOT_PLAYED) return no_voice(context);
    set_window_voice(window, name);
    AdvVoiceCallStart(context);
  }
  AdvHistoryAdd(context, name, ADV_HISTORY_VOICE);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text : voice %s", name);
  set_window_voice(window, name);
  window.dwContent |= ADV_TEXT_HAS_VOICE;
  return 1;
}
