// Resetting the lists when the platform shuts down (list.cpp).
#pragma once

namespace kuv {
void lists_reset();
}  // namespace kuv
