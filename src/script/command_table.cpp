// The command table (placeholder until the assembler lands).
