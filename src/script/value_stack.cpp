/*
 * Moves script values between fixed-size banks inside AdvContext, checking the depth counters
 * before an array is touched. Command handlers leave their answer through AdvSetResult, which
 * writes the register that resultRegister selects at that moment. A depth outside its bank is
 * either pulled back into range or the request is refused with a log line.
 */
#include "script/value_stack.h"

#include <cstring>

#include "core/context.h"
#include "platform/log.h"

int32_t AdvStackPop(AdvContext* context) {
  if (context->stackDepth <= 0) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "not stack");
    context->stackDepth = 0;
    return 0;
  }
  // A depth above the bank is pulled back to 64, so the pop then reads slot 63.
  if (context->stackDepth > ADV_VALUE_STACK_SIZE) context->stackDepth = ADV_VALUE_STACK_SIZE;
  context->stackDepth -= 1;
  return context->valueStack[context->stackDepth];
}

void AdvStackPush(AdvContext* context, int32_t value) {
  if (context->stackDepth < 0) context->stackDepth = 0;
  if (context->stackDepth >= ADV_VALUE_STACK_SIZE) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "stack over");
    return;
  }
  context->valueStack[context->stackDepth] = value;
  context->stackDepth += 1;
  if (context->stackDepth == ADV_VALUE_STACK_SIZE) KuvDebugPrintf(KUV_LOG_ERROR, 0, "stack over");
}

void AdvSetResult(AdvContext* context, int32_t value) {
  if (context->resultRegister < ADV_REGISTER_COUNT) context->registers[context->resultRegister] = value;
}

void AdvMemoryStackPush(AdvContext* context) {
  AdvMemoryStack& stack = context->memoryStack;
  // Unlike the value stack, a bad depth is not corrected here: the push is dropped and tempMemory
  // stays as it is.
  if (stack.depth < 0 || stack.depth >= ADV_MEMORY_STACK_DEPTH) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "push memory stack over");
    return;
  }
  std::memcpy(stack.frames[stack.depth], context->tempMemory, sizeof stack.frames[0]);
  stack.depth += 1;
}

void AdvMemoryStackPop(AdvContext* context) {
  AdvMemoryStack& stack = context->memoryStack;
  if (stack.depth <= 0 || stack.depth > ADV_MEMORY_STACK_DEPTH) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "pop memory stack none");
    return;
  }
  int32_t* frame = stack.frames[stack.depth - 1];
  std::memcpy(context->tempMemory, frame, sizeof stack.frames[0]);
  // The frame is wiped only after its words are back in tempMemory.
  std::memset(frame, 0, sizeof stack.frames[0]);
  stack.depth -= 1;
}

char* AdvGetVarString(AdvContext* context, uint32_t n) {
  if (n < ADV_STRING_VARIABLE_COUNT) return context->stringVariables[n];
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "AdvGetVarString(%d): Out of Range", static_cast<int>(n));
  // A fresh empty buffer each time: a caller that writes into it changes nothing that lasts.
  static thread_local char empty[ADV_STRING_VARIABLE_SIZE];
  empty[0] = 0;
  return empty;
}
