// The platform's button groups (the Kuv button family), seen from inside the platform library.
#pragma once

namespace kuv {

// Releases every group and its sounds, and goes back to press mode (tests; shut-down).
void button_groups_reset();

}  // namespace kuv
