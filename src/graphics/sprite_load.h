// Loading a picture by base name through the platform's loaders.
#pragma once
#include <cstdint>

// A sprite for base NAME (at most 32 bytes, no extension), or 0 after logging "sprite load
// error [%s]" (or "sprite base load error [%s]" when the file needs a base image). A name
// beginning with "#" is a WIDTH x HEIGHT sprite filled with the hexadecimal colour that follows.
// The extensions are tried in order: ".pgd", ".mpg" (movie sprite), ".tga", ".bmp", ".png",
// ".jpg"; during fast skip only the information block is made.
uint32_t AdvSpriteLoad(const char* name, int32_t width, int32_t height, int32_t priority);
// The same; on the work thread the render lock is left around the load.
uint32_t AdvSpriteLoadUnlocked(const char* name, int32_t width, int32_t height, int32_t priority);
// Starts decoding the file that AdvSpriteLoad(NAME) would load first on the platform's worker
// threads, so that the load finds it ready; nothing for a colour name, a movie or during fast skip.
void AdvSpritePreload(const char* name);
// The game screen's size.
void AdvScreenSize(int32_t* width, int32_t* height);
