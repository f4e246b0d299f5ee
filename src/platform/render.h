// Platform functions: render family (the renderer, its lock, thumbnails, the file buffers).
#pragma once
#include "platform/api.h"

#define KUV_RENDER_FUNCTIONS(X)                                                                   \
  /* the renderer of the screen; sprite functions take its handle and accept any valid one */     \
  X(KuvHandle, KuvRenderInit, (), ())                                                            \
  X(int32_t, KuvRenderUninit, (KuvHandle renderer), (renderer))                                  \
  X(int32_t, KuvRenderSetActive, (KuvHandle renderer), (renderer))                               \
  X(KuvHandle, KuvRenderGetActive, (), ())                                                       \
  /* the render lock: recursive; the main thread holds it while it runs the task callbacks and   \
     while it composes */                                                                         \
  X(void, KuvRenderLockEnter, (), ())                                                            \
  X(void, KuvRenderLockLeave, (), ())                                                            \
  /* called by a thread that holds the render lock at a point where another may have it: when    \
     another thread waits for it (headless: when the work thread's turn of this frame is used     \
     up), leaves every level, lets the other run, takes the levels back and returns 1; else 0 at \
     once. A work job that calls it while the platform ends is parked there for good */           \
  X(int32_t, KuvRenderLockYield, (), ())                                                         \
  /* 1 when sprites are drawn with 3D rotation (float angles); this renderer answers 0 */        \
  X(int32_t, Kuv3DIs, (), ())                                                                    \
  /* thumbnails into the caller's buffer of w x h pixels (0xAARRGGBB); bytes is the buffer's     \
     size, which bounds what is written. Without a source the last composed frame is scaled;      \
     the mosaic forms average cells of block x block thumbnail pixels */                          \
  X(int32_t, KuvThumbnailCreate, (uint32_t* pixels, int32_t bytes, int32_t w, int32_t h),        \
    (pixels, bytes, w, h))                                                                        \
  X(int32_t, KuvThumbnailCreateMosaic,                                                           \
    (uint32_t* pixels, int32_t bytes, int32_t w, int32_t h, int32_t block),                      \
    (pixels, bytes, w, h, block))                                                                 \
  X(int32_t, KuvThumbnailCreateEx,                                                               \
    (uint32_t* pixels, int32_t w, int32_t h, const uint32_t* source, int32_t source_w,           \
     int32_t source_h),                                                                           \
    (pixels, w, h, source, source_w, source_h))                                                   \
  X(int32_t, KuvThumbnailCreateMosaicEx,                                                         \
    (uint32_t* pixels, int32_t w, int32_t h, const uint32_t* source, int32_t source_w,           \
     int32_t source_h, int32_t block),                                                            \
    (pixels, w, h, source, source_w, source_h, block))                                            \
  /* the platform's file buffer, grown to at least size bytes (0: as it is, at least 1 MiB);      \
     0 when it cannot grow (limit 256 MiB). Callers size it to what they read into it */          \
  X(void*, GetMemoryPool, (uint32_t size), (size))                                               \
  /* the head of the last file the image loader read: at least 64 bytes, zero past the file */   \
  X(const uint8_t*, KuvGetlpPool, (), ())

KUV_DECLARE(KUV_RENDER_FUNCTIONS)
