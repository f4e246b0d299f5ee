#include "sound/movie.h"

// Full-screen movies are not played yet.
int AdvMoviePlaying() { return 0; }
