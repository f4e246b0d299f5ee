// The engine (placeholder until the engine spine lands).
