/*
 * Reduces the platform's full-screen movie test to exactly 0 or 1.
 */
#include "sound/movie.h"

#include "platform/video.h"

int AdvMoviePlaying() { return IsMovie() ? 1 : 0; }
