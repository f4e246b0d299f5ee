// Tips links in text: the links recorded while a message is drawn and the labels they call.
#pragma once
#include <cstdint>

#include "text/markup_links.h"

struct AdvTipsState {
  int32_t lNextIndex;
  uint32_t dwEnterLabel;
  uint32_t dwLeaveLabel;
  uint8_t bEnterAllowed;
  uint8_t bLeaveAllowed;
  AdvTipsEntry entries[ADV_TIPS_ENTRIES];
  uint8_t bEntered;
  uint8_t bColourOn;
  uint32_t dwTipsTextColour;
  uint32_t dwTipsEdgeColour;
};

struct AdvContext;

// Called each frame while a message reveals or waits: the enter label runs once as a subroutine.
void AdvTipsEnterLabel(AdvContext* context);
// Called when a message ends: the leave label runs as a subroutine.
void AdvTipsLeaveLabel(AdvContext* context);
