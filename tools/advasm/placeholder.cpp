// The assembler library (placeholder).
