// The message window.
#pragma once
#include <cstdint>

struct AdvContext;
struct AdvImage;

struct AdvTextWindow {
  int32_t bInit;           // set by the window's initialisation command
  uint32_t dwState;        // state flags of the message cycle
  int32_t lTextLength;     // drawn glyph widths + 64 of the current message
  uint32_t dwRevealStart;
  int32_t lRevealTime;
  uint32_t dwAutoStart;
  int32_t lAutoTime;
  int32_t lFontSize;
  int32_t lTextPriority;   // 4867 at start
  AdvImage* lpImages[7];   // frame, three icons, text, name, page
  char szVoice[32];        // voice name of the current message
  char szName[64];
};

// Frame part of the main script step.
void AdvTextUpdate(AdvContext* context);
// Release (sprites and icons) and the reset part (sprites).
void AdvTextWindowRelease(AdvContext* context);
void AdvTextWindowReleaseSprites(AdvContext* context);
// Clears both text_w_reveal_done bytes.
void AdvTextRevealDoneClear();
