// The backlog.
#pragma once
#include <cstddef>
#include <cstdint>

struct AdvContext;

enum { ADV_HISTORY_ENTRIES = 128 };

struct AdvHistoryEntry {
  char szName[64];
  char szText[384];
  char szVoice[32];
  int32_t lScriptPoint;
  int32_t lHistoryId;
  int32_t bFaceButton;
};

struct AdvHistory {
  int32_t bRecordOff;
  const char* lpVoiceNames[ADV_HISTORY_ENTRIES];
  uint32_t hNameSprites[ADV_HISTORY_ENTRIES];
  uint32_t hTextSprites[ADV_HISTORY_ENTRIES];
  uint32_t hMarkSprites[ADV_HISTORY_ENTRIES];
  uint32_t hHighlight;
  uint32_t hFaceButtons[ADV_HISTORY_ENTRIES];
  uint32_t hJumpButtons[ADV_HISTORY_ENTRIES];
  uint32_t hExtraImages[ADV_HISTORY_ENTRIES];
  uint32_t hSounds[3];
  uint32_t dwTextColor, dwHoverColor;
  int32_t lNameX, lNameY, lTextX, lTextY, lMarkX, lMarkY;
  int32_t lFaceX, lFaceY, lFaceLabel;
  uint32_t hFaceSound;
  int32_t lFaceGroup, lJumpGroup, lJumpClickLabel, lJumpOnLabel, lJumpX, lJumpY;
  char szJumpImage[32];
  int32_t lAfterJumpLabel;   // jump-back label: nonzero makes a history skip's end jump there
  int32_t lExtraX, lExtraY;
  char szExtraImage[32];
  int32_t lLineSpacing;
  int32_t lPageLeft, lPageTop, lPageRight, lPageBottom;
  int32_t lHeight, lTopLimit, lTop;
  int32_t bMark;
  char szMarkImage[32];
  int32_t lLines, lCount, bPageOpen;
  AdvHistoryEntry entries[ADV_HISTORY_ENTRIES];  // entry 0 the newest
};

// Backlog options (engine words).
struct AdvBacklogOptions {
  int32_t bFaceButtons;
  int32_t bFaceFlagForNew;
  int32_t bJumpButtons;
  int32_t bExtraImages;
};

// The reset part: entries cleared, count 0, recording on.
void AdvHistoryReset(AdvContext* context);

// What AdvHistoryAdd does with its text.
enum {
  ADV_HISTORY_NAME = 1,
  ADV_HISTORY_TEXT = 2,
  ADV_HISTORY_VOICE = 3,
  ADV_HISTORY_OPEN = 4,          // a new entry 0; the oldest drops out
  ADV_HISTORY_COMMIT = 5,        // script point of the instruction and the history id
  ADV_HISTORY_COMMIT_SAVE = 6,   // script point of the last save point, history id word 509
};
// Adds to the backlog's newest entry (nothing while recording is off); text may be null.
void AdvHistoryAdd(AdvContext* context, const char* text, int kind);
// Copies at most SIZE - 1 bytes of TEXT, then ends it after a lead byte not followed by a trail byte.
void AdvSjisTrimTail(char* destination, const char* text, size_t size);
