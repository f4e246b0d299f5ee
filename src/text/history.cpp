// The backlog's entries as the message commands fill them.
#include "text/history.h"

#include <cstring>

#include "core/context.h"

namespace {

// The bytes 0xA1 to 0xDF are single-byte katakana in CP932 and so start no pair.
bool IsLead(uint8_t b) { return (b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF); }
bool IsTrail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

enum { kSnapshotHistoryId = 509 };

}  // namespace

// Walks from the start in whole characters, because a trail byte can have the value of a lead
// byte. Null text gives an empty string, and a size of 0 writes nothing.
void AdvSjisTrimTail(char* destination, const char* text, size_t size) {
  if (size == 0) return;
  size_t n = text ? strnlen(text, size - 1) : 0;
  if (n) std::memcpy(destination, text, n);
  destination[n] = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = static_cast<uint8_t>(destination[i]);
    if (!IsLead(b)) continue;
    if (i + 1 >= n || !IsTrail(static_cast<uint8_t>(destination[i + 1]))) {
      // The lone lead byte itself stays. As n is at most size - 1, the terminator still fits.
      destination[i + 1 < size ? i + 1 : i] = 0;
      return;
    }
    ++i;
  }
}

void AdvHistoryReset(AdvContext* context) {
  AdvHistory& h = context->history;
  std::memset(h.entries, 0, sizeof h.entries);
  h.lCount = 0;
  h.bRecordOff = 0;
}

// Entry 0 is filled in steps: open, then name, text and voice, then commit.
void AdvHistoryAdd(AdvContext* context, const char* text, int kind) {
  AdvHistory& h = context->history;
  if (h.bRecordOff) return;
  AdvHistoryEntry& e = h.entries[0];
  switch (kind) {
    case ADV_HISTORY_NAME:
      if (text && text[0]) {
        AdvSjisTrimTail(e.szName, text, sizeof e.szName);
      } else {
        // The string is empty either way, but the 0x81 behind the terminator tells an empty name
        // given here from the zeroed name of a newly opened entry.
        e.szName[0] = 0;
        e.szName[1] = static_cast<char>(0x81);
      }
      break;
    case ADV_HISTORY_TEXT:
      AdvSjisTrimTail(e.szText, text, sizeof e.szText);
      break;
    case ADV_HISTORY_VOICE:
      AdvSjisTrimTail(e.szVoice, text, sizeof e.szVoice);
      break;
    case ADV_HISTORY_OPEN:
      std::memmove(&h.entries[1], &h.entries[0], sizeof(AdvHistoryEntry) * (ADV_HISTORY_ENTRIES - 1));
      std::memset(&h.entries[0], 0, sizeof(AdvHistoryEntry));
      h.entries[0].bFaceButton = context->backlogOptions.bFaceFlagForNew;
      break;
    case ADV_HISTORY_COMMIT:
    case ADV_HISTORY_COMMIT_SAVE: {
      const bool save = kind == ADV_HISTORY_COMMIT_SAVE;
      e.lScriptPoint = static_cast<int32_t>(save ? context->saveBuffer.lSnapshotPoint : context->instructionPoint);
      e.lHistoryId = (save || context->backlogOptions.bJumpButtons) ? context->systemMemory[kSnapshotHistoryId] : -1;
      // Only a commit raises the count, which stops at 128, while opening goes on dropping the
      // oldest entry.
      if (h.lCount < ADV_HISTORY_ENTRIES) h.lCount += 1;
      break;
    }
    default:
      break;
  }
}
