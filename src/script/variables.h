// The script machine's banks of values: value stack, registers, memories, local frame,
// memory stack and string variables.
#pragma once
#include <cstdint>

enum {
  ADV_VALUE_STACK_SIZE = 64,
  ADV_REGISTER_COUNT = 255,
  ADV_USER_MEMORY_SIZE = 1024,
  ADV_TEMP_MEMORY_SIZE = 4096,
  ADV_SYSTEM_MEMORY_SIZE = 1024,
  ADV_LOCAL_FRAME_SIZE = 512,
  ADV_MEMORY_STACK_DEPTH = 32,
  ADV_MEMORY_STACK_FRAME = 256,
  ADV_STRING_VARIABLE_COUNT = 16,
  ADV_STRING_VARIABLE_SIZE = 2047,
};

// A stack of TempMemory[0..255] frames (push_memory_stack / pop_memory_stack).
struct AdvMemoryStack {
  int32_t depth;
  int32_t frames[ADV_MEMORY_STACK_DEPTH][ADV_MEMORY_STACK_FRAME];
};
