// The stand-in game until the engine's start-up takes over: one task that counts frames, moves
// a box across the screen and ends after a while, or at Escape.
#pragma once

namespace adv {

// The start function for KuvInit.
int placeholder_game_start();

}  // namespace adv
