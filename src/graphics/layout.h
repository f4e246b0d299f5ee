// The optional layout table graphic.dat.
#pragma once

struct AdvContext;

// Loads graphic.dat when it exists; the engine runs without it otherwise.
void AdvLayoutLoad(AdvContext* context);
// Frees the table and marks it absent.
void AdvLayoutFree(AdvContext* context);
