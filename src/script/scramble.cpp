// The table scrambler (placeholder until the assembler lands).
