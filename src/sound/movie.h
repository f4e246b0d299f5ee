// Movies: the movie wait record.
#pragma once
#include <cstdint>

// Nonzero while the platform plays a full-screen movie.
int AdvMoviePlaying();

struct AdvMovieWait {
  int32_t bWaiting;
  uint32_t hMovieSprite;
};
