// The movie room's part of the frame loop.
#include "kuv/core/hooks.h"
#include "kuv/movie/movies.h"

namespace kuv {

void movie_advance(uint64_t now_microseconds) {
  movie::sprites_advance(now_microseconds);
  movie::full_screen_advance(now_microseconds);
}

void movie_stop() {
  movie::full_screen_stop();
  movie::sprites_stop();
}

}  // namespace kuv
