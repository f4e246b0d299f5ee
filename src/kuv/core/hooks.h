// What the frame loop asks of the other rooms of the platform library. Each room defines its
// functions; until it does, the weak defaults in hooks.cpp stand in.
#pragma once
#include <cstdint>

namespace kuv {

// The composed picture of one frame: 0xAARRGGBB pixels, rows top-down, pitch = width. VERSION
// changes whenever the picture does: a frame of the same version shows what the last one showed.
struct Framebuffer {
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  uint64_t version = 0;
};

// render/: the screen of the given size; composes every shown sprite into the framebuffer.
void render_start(int width, int height);
Framebuffer render_compose();
// What a composition advances without composing: cell animations and layer transitions.
void render_advance();
void render_stop();

// audio/: the mixer. Headless, audio_advance mixes exactly the elapsed virtual time.
void audio_start(bool headless);
void audio_advance(uint64_t now_microseconds);
void audio_stop();

// text/: fonts (the box font when --box-font is given).
void text_start();
void text_stop();

// input/text fields: each frame before the task steps, the text typed since the last frame goes
// into the focused field; at the end every field goes.
void text_fields_advance();
void text_fields_stop();

// movie/: each frame before the screen is composed, the pictures of the movies due now.
void movie_advance(uint64_t now_microseconds);
void movie_stop();

}  // namespace kuv
