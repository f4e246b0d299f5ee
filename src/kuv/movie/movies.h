// What the movie room's two halves give its frame step: movie sprites and the full-screen movie.
#pragma once
#include <cstdint>

namespace kuv::movie {

// Each frame, before the screen is composed: the pictures due now.
void sprites_advance(uint64_t now_us);
void full_screen_advance(uint64_t now_us);
// The platform stops: every movie ends and lets go of its sound.
void sprites_stop();
void full_screen_stop();

}  // namespace kuv::movie
