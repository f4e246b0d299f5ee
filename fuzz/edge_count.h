// Which code edges an input has reached so far, from the inline 8-bit edge counters of the
// instrumented code. A counter wraps at 256, so an edge is remembered once it was seen nonzero.
#pragma once
#include <cstddef>

namespace fuzz {

// Forgets the edges seen (at the start of an input).
void EdgesBegin();
// Takes in the counters; true when an edge not seen before in this input was reached. Always
// false in a build without the counters.
bool EdgesGrew();

}  // namespace fuzz
