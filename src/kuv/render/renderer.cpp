// The renderer handle. There is one screen; the handle only has to be valid and nonzero.
#include "kuv/render/store.h"
#include "platform/render.h"

namespace {
constexpr KuvHandle kRenderer = 0x00F00001u;
KuvHandle g_active = 0;
bool g_made = false;
}  // namespace

extern "C" {

KuvHandle KuvRenderInit() {
  kuv::render::StoreLock lock(kuv::render::store_mutex());
  g_made = true;
  return kRenderer;
}

int32_t KuvRenderUninit(KuvHandle renderer) {
  kuv::render::StoreLock lock(kuv::render::store_mutex());
  if (renderer != kRenderer || !g_made) return 0;
  g_made = false;
  if (g_active == renderer) g_active = 0;
  return 1;
}

int32_t KuvRenderSetActive(KuvHandle renderer) {
  kuv::render::StoreLock lock(kuv::render::store_mutex());
  if (renderer != kRenderer || !g_made) return 0;
  g_active = renderer;
  return 1;
}

KuvHandle KuvRenderGetActive() {
  kuv::render::StoreLock lock(kuv::render::store_mutex());
  return g_active;
}

int32_t Kuv3DIs() { return 0; }

}  // extern "C"
