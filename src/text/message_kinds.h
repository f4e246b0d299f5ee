// What the eight message commands do differently.
#pragma once
#include <cstdint>

struct AdvContext;

struct AdvMessageKind {
  const char* name;       // trace name
  const char* errorName;  // name in "text initialize error : %s"
  uint32_t flags;         // state flags of the message
  bool hasTime;           // pops a time argument
  bool savePoint;         // a save point at the start of the call
  bool deferred;          // goes through the deferred-voice path in that mode
  bool backlog;           // opens and commits a backlog entry
  bool saveText;          // the drawn text becomes the save text
  bool pageAppend;        // added to the visual-novel page in mode 1
  bool holds;             // the script waits at the message
  bool latchOn;           // the click latch in the main context
  bool append;            // text_cat: drawn after the current text
  bool hideEarly;         // text_h: time -2 shows the whole text and ends in the next frame
};

// Runs a message command of KIND.
int AdvTextMessageRun(AdvContext* context, const AdvMessageKind& kind);
// The speaker name of a message into the window name (colour table and "/n" applied); false
// when there is none, and the backlog entry then has no speaker.
bool AdvTextFetchName(AdvContext* context, uint32_t operand);
// text_voice_thread_mode: the deferred-voice mode.
int32_t& AdvTextVoiceThreadMode();
