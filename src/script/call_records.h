// Call records on the ret stack: subroutine and event returns, script-thread frames; display
// requests share the list.
#pragma once
#include <cstdint>

struct AdvContext;
struct AdvDisplayRequest;

enum {
  ADV_TAG_DISPLAY_REQUEST = 1,
  ADV_TAG_DATA_ENTRY = 2,
  ADV_TAG_THREAD_FRAME = 3,
};

// Kinds of a DataEntry: what its return does.
enum {
  ADV_RETURN_CONTINUE = 0,  // gosub, lpush, hover/leave labels, restored records: go on
  ADV_RETURN_CLICK = 1,     // button click and system button: yield
  ADV_RETURN_HANDLER = 2,   // message handler, voice_call labels, end label: yield
  ADV_RETURN_THREAD = 3,    // script-thread turn: yield and end the turn
};

struct DataEntry {
  uint32_t dwReturnPoint;
  int32_t lKind;
};

// Call records (tags 2 and 3) the ret stack holds at most: no script nests deeper, and endless
// recursion must not take all memory.
enum { ADV_CALL_RECORD_LIMIT = 65536 };

// True when one more call record fits; else logs "[%d]ret stack over" (the script point) and
// gives false.
bool AdvCallRecordRoom(AdvContext* context);

// Pushes {return point, kind} at the front with TAG. 1, or 0 after logging
// "[%d]memory allocate error DataEntry" when it cannot be allocated, or "[%d]ret stack over"
// when the ret stack holds ADV_CALL_RECORD_LIMIT call records already.
int AdvDataEntryPush(AdvContext* context, int tag, uint32_t return_point, int32_t kind);
// Appends a copy of REQUEST with tag 1. 1, or 0 after logging "メモリ不足発生 : code[0x%08X]".
int AdvDisplayRequestPush(AdvContext* context, const AdvDisplayRequest& request);
// Pops and frees every entry of the ret stack (first to last); the list stays.
void AdvRetStackClear(AdvContext* context);
// The core operation ret.
int AdvReturn(AdvContext* context);
