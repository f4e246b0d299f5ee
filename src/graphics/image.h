// The image store: live images and their platform sprites.
#pragma once
#include <cstdint>

struct AdvContext;
struct AdvImage;  // defined with the image store

// Clears the per-frame delta block of every live image (frame step 6).
void AdvImageClearDeltas(AdvContext* context);
// Pushes every live image to its platform sprite (frame step 14).
void AdvImageApplyAll(AdvContext* context);
