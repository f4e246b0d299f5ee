// Movies: the movie-sprite wait, the movie volume words and the full-screen movie test.
#pragma once
#include <cstdint>

struct AdvContext;
struct AdvImage;

// The movie volume (percent x 100) and mute flag are SystemMemory words: they travel in
// system.dat and scripts may read and write them directly.
enum { ADV_SYSMEM_MOVIE_VOLUME = 507, ADV_SYSMEM_MOVIE_MUTE = 508 };

struct AdvMovieWait {
  AdvImage* AdvMspWaitTarget;  // the image whose movie sprite msp_wait waits for; null: none
  uint32_t hMovieSprite;       // that image's sprite when the wait began
};

// Nonzero while the platform plays a full-screen movie.
int AdvMoviePlaying();
