// Group 0x01: the 33 core operations of the script machine and their operand decoder.
#pragma once
#include <cstdint>

#include "script/command_table.h"

struct AdvContext;

using AdvCoreOp = int (*)(AdvContext* context);

// Slot 0 is empty; slots 0x01..0x21 hold the operations.
extern const AdvCoreOp AdvCoreOpTable[ADV_CORE_OP_SLOTS];

// Reads the operand word at the script point (script point += 4) and returns the address of the
// value it names. An index outside its table names a scratch word that reads 0.
int32_t* AdvGetOperand(AdvContext* context);
