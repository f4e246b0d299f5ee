// Argument helpers shared by the placement and query commands of group 0x03.
#pragma once
#include <cstdint>

#include "graphics/image.h"

// The image record that an image number names while it is live, else null.
inline AdvImage* AdvPlacementImage(int32_t number) {
  AdvImage* image = AdvImageFromNumber(static_cast<uint32_t>(number));
  return image && AdvImageLive(image) ? image : nullptr;
}
