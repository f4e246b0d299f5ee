// Services on the script machine's banks: the value stack, the result register, the memory
// stack and the string variables.
#pragma once
#include <cstdint>

struct AdvContext;

// Pops the top of the value stack. Empty: logs "not stack" and gives 0; the depth stays 0.
int32_t AdvStackPop(AdvContext* context);
// Pushes VALUE. The push that fills the 64th slot logs "stack over"; a push onto a full stack
// logs it too and stores nothing.
void AdvStackPush(AdvContext* context, int32_t value);
// V[result register] := value; a register number above 254 stores nothing.
void AdvSetResult(AdvContext* context, int32_t value);
// Copies TempMemory[0..255] onto the memory stack / back from it.
void AdvMemoryStackPush(AdvContext* context);
void AdvMemoryStackPop(AdvContext* context);
// String variable N (0..15); any other N logs "AdvGetVarString(%d): Out of Range" and gives an
// empty buffer.
char* AdvGetVarString(AdvContext* context, uint32_t n);
