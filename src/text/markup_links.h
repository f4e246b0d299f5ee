// Tips links recorded while marked-up text is drawn ("<dN>word</d>").
#pragma once
#include <cstdint>

enum { ADV_TIPS_ENTRIES = 32, ADV_TIPS_TEXT_SIZE = 2047 };

// One recorded link; field numbers of tips_get_param in brackets.
struct AdvTipsEntry {
  int32_t lId;              // [0] the number after "<d", -1 without one
  int32_t lX1, lY1;         // [1] [2] first line start
  int32_t lEndX1, lBottom1; // [3] [4] first line end x and bottom
  int32_t lX2, lY2;         // [5] [6] second line start (when wrapped)
  int32_t lEndX2, lBottom2; // [7] [8] second line end x and bottom
  int32_t lEndFontSize;     // [10] font size at the end
  int32_t lEndLineHeight;   // [11] line height at the end
  uint8_t bWrapped;         // [9]
  int32_t lFontType, lFontSize, lFontEffect;  // [18] [19] [20] at the start
  char szText[ADV_TIPS_TEXT_SIZE];   // the whole link text
  char szPart1[ADV_TIPS_TEXT_SIZE];  // the part on the first line
  char szPart2[ADV_TIPS_TEXT_SIZE];  // the part on the second line
};

// What the renderer reads and writes of the tips state. With entries null nothing is recorded
// (the backlog page is open, or there is no tips state).
struct AdvMarkupLinks {
  AdvTipsEntry* entries = nullptr;  // ADV_TIPS_ENTRIES of them
  int32_t* nextIndex = nullptr;
  uint8_t* enterAllowed = nullptr;  // cleared at the start of every drawing call
  uint8_t* leaveAllowed = nullptr;
  bool colourOn = false;            // draw links in the tips colours
  uint32_t textColour = 0;
  uint32_t edgeColour = 0;
};
