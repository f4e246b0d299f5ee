// Weak stand-ins for the rooms' frame-loop functions; a room's own definitions replace them.
#include "kuv/core/hooks.h"

namespace kuv {

__attribute__((weak)) void render_start(int, int) {}
__attribute__((weak)) Framebuffer render_compose() { return {}; }
__attribute__((weak)) void render_stop() {}
__attribute__((weak)) void audio_start(bool) {}
__attribute__((weak)) void audio_advance(uint64_t) {}
__attribute__((weak)) void audio_stop() {}
__attribute__((weak)) void text_start() {}
__attribute__((weak)) void text_stop() {}
__attribute__((weak)) void text_fields_advance() {}
__attribute__((weak)) void text_fields_stop() {}
__attribute__((weak)) void movie_advance(uint64_t) {}
__attribute__((weak)) void movie_stop() {}

}  // namespace kuv
