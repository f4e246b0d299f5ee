// Group 0x0b: full-screen movies, movie sprites on layers, the movie volume and the movie wait.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/context.h"
#include "core/identity.h"
#include "core/sjis_text.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "platform/log.h"
#include "platform/sound.h"
#include "platform/sprite.h"
#include "platform/video.h"
#include "script/command.h"
#include "script/dispatch.h"
#include "script/interpreter.h"
#include "script/operands.h"
#include "script/value_stack.h"
#include "sound/movie.h"
#include "sound/sound_load.h"
#include "sound/sound_settings.h"

namespace {

// Command codes of another group; msp_set and msp_cls hand them to RunCommand.
constexpr uint32_t kSpSetEx = 0x030003;
constexpr uint32_t kSpCls = 0x030005;
// Full-screen movies are tried with these extensions, in this order.
constexpr const char* kMovieExtensions[] = {".wmv", ".mpg"};

// Layers above 127 (taken as unsigned) make the movie-sprite commands do nothing.
bool LayerOut(int32_t layer) { return static_cast<uint32_t>(layer) >= ADV_LAYER_COUNT; }
// Makes no range check of its own: callers test LayerOut first, or the index would run past the
// layer array.
AdvImage* LayerImage(AdvContext* c, int32_t layer) { return c->layers[layer].lpImage; }
// Takes null as "no movie sprite", so a layer's image can be passed in untested.
bool IsMovieSprite(const AdvImage* image) { return image && KuvMSpriteCheck(image->hSprite); }

// Runs the command CODE of another group with the arguments it pops.
int RunCommand(AdvContext* c, uint32_t code) {
  // The handler is looked up by code on each run; a code without a handler gives 0 instead of a
  // call through null.
  AdvCommandHandler handler = AdvCommandFind(code);
  return handler ? handler(c) : 0;
}

// Returned by reference, so movie_set_volume writes the stored word itself.
int32_t& MovieVolume(AdvContext* c) { return c->systemMemory[ADV_SYSMEM_MOVIE_VOLUME]; }
int32_t& MovieMute(AdvContext* c) { return c->systemMemory[ADV_SYSMEM_MOVIE_MUTE]; }
// Mute sends 0 but leaves the stored volume alone, so unmuting brings the earlier level back.
void SendMovieVolume(AdvContext* c) { KuvSoundSetVolume(MovieMute(c) ? 0 : MovieVolume(c), ADV_SOUND_TYPE_MOVIE); }

// The file operand's name cut at its last ".".
std::string MovieBaseName(AdvContext* c, uint32_t file) {
  char name[32];
  AdvGetFileName(c, name, file, true);
  std::string base(name);
  // The last dot decides: "a.b.wmv" becomes "a.b", and a name without a dot stays whole.
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.erase(dot);
  return base;
}

int CmdMoviePlay(AdvContext* c) {
  AdvArgs args(c);
  const uint32_t file = static_cast<uint32_t>(args.Int());
  // The low 16 bits alone reach the platform: 0x12345 is passed on as 0x2345.
  const int32_t flags = args.Int() & 0xFFFF;
  const std::string base = MovieBaseName(c, file);
  // Tested after the operands are read, so a skipped movie consumes the same arguments as a played
  // one. It leaves before the yield and the volume change.
  if (AdvSoundSkipHas(c, ADV_SKIP_FAST_BITS) || AdvMovieSkip) return 1;
  if (c->sound.config.bBgmAutoVolume) AdvSoundSendVolume(c->sound.config, ADV_VOLUME_BGM);
  bool started = false;
  // The first file that starts ends the loop: for "op" that is op.wmv, and op.mpg is tried when it
  // fails. An extension given by the script has no effect, because MovieBaseName cut it off.
  for (const char* extension : kMovieExtensions) {
    const std::string path = base + extension;
    if (KuvVideoPlay(path.c_str(), flags)) {
      KuvDebugPrintf(KUV_LOG_TRACE, 0, "movie_play  %s", path.c_str());
      started = true;
      break;
    }
  }
  if (!started) KuvDebugPrintf(KUV_LOG_ERROR, 0, "error movie_play [%s]", base.c_str());
  // Set whether or not a file started; a failure shows up in the log, not in the return value.
  c->vm.yield = 1;
  return 1;
}

int CmdMspSet(AdvContext* c) {
  AdvArgs args(c);
  const int32_t file = args.Int(), layer = args.Int(), x = args.Int(), y = args.Int(), z = args.Int();
  const int32_t loop = args.Int(), start = args.Int(), end = args.Int();
  // Pushed last to first, so the called command pops file, layer, x, y and z in the order they
  // were read above.
  for (int32_t v : {z, y, x, layer, file}) AdvStackPush(c, v);
  RunCommand(c, kSpSetEx);
  // Success is judged by whether the layer now holds an image, not by what RunCommand returned. A
  // layer out of range counts as no image, so it is never used as an index.
  AdvImage* image = LayerOut(layer) ? nullptr : LayerImage(c, layer);
  if (!image) {
    AdvSetResult(c, 0);
    return 0;
  }
  AdvImageApply(image);
  AdvLayer& l = c->layers[layer];
  // The layer keeps the movie flag and the loop value beside the platform's own state; msp_play
  // updates the same two fields.
  l.dwFlags |= ADV_LAYER_MOVIE;
  l.lMovieLoop = loop;
  KuvMSpriteSetLoopPoint(image->hSprite, start, end);
  const int32_t r = KuvMSpritePlay(image->hSprite, loop);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "msp_set loop[%d], sp[%d], ep[%d]", loop, start, end);
  // Under a fast skip the result is 1 whatever KuvMSpritePlay returned. Otherwise its value
  // becomes the result, and 0 is also logged as an error.
  if (AdvFastSkipIs(c)) {
    AdvSetResult(c, 1);
    return 1;
  }
  AdvSetResult(c, r);
  if (r != 0) return 1;
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "error msp_set loop[%d], sp[%d], ep[%d]", loop, start, end);
  return 0;
}

int CmdMspCls(AdvContext* c) {
  // No operands are read here: they stay on the stack for the command that is run, and its return
  // value is passed on.
  const int result = RunCommand(c, kSpCls);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "msp_cls");
  return result;
}

// A pending wait whose image no longer holds the sprite it began with (the layer was cleared or
// loaded again) has nothing left to wait for.
bool WaitTargetGone(const AdvMovieWait& w) {
  // Expects a pending wait: CmdMspWait has already found the target non-null before this is
  // reached.
  const AdvImage* image = w.AdvMspWaitTarget;
  return image->hSprite != w.hMovieSprite || !KuvMSpriteCheck(image->hSprite);
}

// The later runs of a wait: over when the movie ended, any skip is on or the sprite is gone.
int MspWaitGoesOn(AdvContext* c) {
  AdvMovieWait& w = c->movieWait;
  // The order matters: the state is asked for only after the handle has proved to be still the one
  // the wait began with.
  const bool ended = WaitTargetGone(w) || (KuvMSpriteGetState(w.hMovieSprite) & KUV_MSPRITE_ENDED);
  if (ended || AdvSkipWord(c) != 0) {
    // A null target means no wait, so the next msp_wait starts afresh and reads its own operand.
    w = {};
    return 1;
  }
  AdvScriptRetry(c);
  return 1;
}

// Runs repeatedly for one wait. The first run records the image and its sprite and moves the
// script point back; later runs go to MspWaitGoesOn before any operand is read.
int CmdMspWait(AdvContext* c) {
  c->vm.yield = 1;
  AdvMovieWait& w = c->movieWait;
  if (w.AdvMspWaitTarget) return MspWaitGoesOn(c);
  AdvArgs args(c);
  const int32_t layer = args.Int();
  if (LayerOut(layer)) return 1;
  AdvImage* image = LayerImage(c, layer);
  if (!image) return 1;
  if (!IsMovieSprite(image)) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "not msp %d", layer);
    return 1;
  }
  w.AdvMspWaitTarget = image;
  w.hMovieSprite = image->hSprite;
  // The wait ends on the sprite's ended state, so looping is switched off first. The layer's
  // lMovieLoop is not changed.
  KuvMSpriteSetLoop(image->hSprite, 0);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "msp_wait %d", layer);
  // A fast skip drops the wait just recorded, but the loop setting above stays changed.
  if (AdvFastSkipIs(c)) {
    w = {};
    return 1;
  }
  AdvScriptRetry(c);
  return 1;
}

// The movie sprite of a layer argument, or null (also for a layer without an image, or when
// the image is no movie sprite). *IMAGE is the layer's image.
uint32_t LayerMovie(AdvContext* c, int32_t layer, AdvImage** image) {
  *image = LayerOut(layer) ? nullptr : LayerImage(c, layer);
  // 0 stands for no movie; callers look at *IMAGE to tell a missing image from one that is no
  // movie sprite.
  return IsMovieSprite(*image) ? (*image)->hSprite : 0;
}

// msp_lock and msp_unlock: the platform call on the layer's movie sprite, then the trace.
int LockCommand(AdvContext* c, int32_t (*call)(KuvHandle), const char* trace) {
  const int32_t layer = AdvArgs(c).Int();
  AdvImage* image;
  const uint32_t movie = LayerMovie(c, layer, &image);
  if (!image) return 1;
  // Without a movie sprite the platform call is left out, yet the trace is still written, since
  // the layer does have an image.
  if (movie) call(movie);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "%s %d", trace, layer);
  return 1;
}

int CmdMspLock(AdvContext* c) { return LockCommand(c, KuvMSpriteLock, "msp_lock"); }
int CmdMspUnlock(AdvContext* c) { return LockCommand(c, KuvMSpriteUnlock, "msp_unlock"); }

int CmdMspPlay(AdvContext* c) {
  AdvArgs args(c);
  const int32_t layer = args.Int();
  const int32_t loop = args.Int();
  AdvImage* image;
  const uint32_t movie = LayerMovie(c, layer, &image);
  if (!image) return 1;
  if (!movie) {
    // Static, so the text is built once, on the first call that fails this way.
    static const AdvSjisText kNotMovie(u8"msp_play : 初期化していないレイヤーを指定しました。");
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", kNotMovie.c_str());
    return 1;
  }
  AdvLayer& l = c->layers[layer];
  l.dwFlags |= ADV_LAYER_MOVIE;
  l.lMovieLoop = loop;
  KuvMSpritePlay(movie, loop);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "msp_play %d, %d", layer, loop);
  return 1;
}

int CmdMspStop(AdvContext* c) {
  AdvArgs args(c);
  const int32_t layer = args.Int();
  AdvImage* image;
  const uint32_t movie = LayerMovie(c, layer, &image);
  // Covers both a missing image and an image that is no movie; unlike msp_play, neither case is
  // logged as an error.
  if (!movie) return 1;
  KuvMSpriteStop(movie);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "msp_stop %d", layer);
  return 1;
}

int CmdMovieSetVolumeType(AdvContext* c) {
  AdvArgs args(c);
  KuvSetVideoVolumeType(args.Int());
  return 1;
}

int CmdMovieSetVolume(AdvContext* c) {
  AdvArgs args(c);
  // There is no clamp: 80 is stored as 8000. The product is formed unsigned because signed
  // overflow would be undefined.
  MovieVolume(c) = static_cast<int32_t>(static_cast<uint32_t>(args.Int()) * 100u);  // wraps, as stored
  SendMovieVolume(c);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "movie_set_volume  %d", MovieVolume(c));
  return 1;
}

int CmdMovieGetVolume(AdvContext* c) {
  // Turns the stored hundredths back into percent: 8000 * 100 / 10000 = 80, and 8099 also gives 80
  // because the division truncates. The 64-bit product keeps large words written by scripts from
  // overflowing.
  const int32_t v = static_cast<int32_t>(int64_t{MovieVolume(c)} * 100 / 10000);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] movie_get_volume", v);
  AdvSetResult(c, v);
  return 1;
}

int CmdMovieMute(AdvContext* c) {
  AdvArgs args(c);
  const int32_t on = args.Int();
  // Stored as given; SendMovieVolume treats any nonzero value as muted.
  MovieMute(c) = on;
  SendMovieVolume(c);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "movie_mute %d", on);
  return 1;
}

// The image of a query's layer; null with the command's error line (and result -1).
AdvImage* QueryImage(AdvContext* c, const char* command, int32_t layer) {
  if (LayerOut(layer)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "error: %s %d", command, layer);
  } else if (AdvImage* image = LayerImage(c, layer)) {
    return image;
  } else {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "error: %s %d / no image", command, layer);
  }
  AdvSetResult(c, -1);
  return nullptr;
}

int CmdMspGetState(AdvContext* c) {
  AdvArgs args(c);
  const int32_t layer = args.Int();
  AdvImage* image = QueryImage(c, "msp_get_state", layer);
  if (!image) return 1;
  // An image that is no movie sprite gives 0, apart from the -1 QueryImage sets when there is no
  // image at all.
  AdvSetResult(c, IsMovieSprite(image) ? KuvMSpriteGetState(image->hSprite) : 0);
  return 1;
}

int CmdMspSetVolume(AdvContext* c) {
  AdvArgs args(c);
  const int32_t layer = args.Int();
  const int32_t volume = args.Int();
  AdvImage* image = QueryImage(c, "msp_set_volume", layer);
  if (!image) return 1;
  if (!IsMovieSprite(image)) {
    AdvSetResult(c, 0);
    return 1;
  }
  // Out-of-range values are limited, not refused: 150 becomes 100 and -5 becomes 0. This is the
  // sprite's own volume; the stored movie volume word is not touched.
  KuvMSpriteSetVolumeEx(image->hSprite, std::clamp(volume, 0, 100));
  AdvSetResult(c, 1);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x0b0000, "movie_play", CmdMoviePlay},
    {0x0b0001, "msp_set", CmdMspSet},
    {0x0b0002, "msp_cls", CmdMspCls},
    {0x0b0003, "msp_wait", CmdMspWait},
    {0x0b0004, "msp_lock", CmdMspLock},
    {0x0b0005, "msp_unlock", CmdMspUnlock},
    {0x0b0006, "msp_play", CmdMspPlay},
    {0x0b0007, "msp_stop", CmdMspStop},
    {0x0b0008, "movie_set_volume_type", CmdMovieSetVolumeType},
    {0x0b0009, "movie_set_volume", CmdMovieSetVolume},
    {0x0b000a, "movie_get_volume", CmdMovieGetVolume},
    {0x0b000b, "movie_mute", CmdMovieMute},
    {0x0b000c, "msp_get_state", CmdMspGetState},
    {0x0b000d, "msp_set_volume", CmdMspSetVolume},
};
// Constructed during static initialisation, so nothing here calls it by name. It stays below the
// table it takes.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
