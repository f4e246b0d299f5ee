// The OS layer (placeholder).
