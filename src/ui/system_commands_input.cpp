// Group 0x09, fonts, keys, mouse and cursor: the platform font of the message text, the key
// words and the collected keys, the key cancel mask, the pointer and the cursor image.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/context.h"
#include "core/sjis_text.h"
#include "platform/debug.h"
#include "platform/font.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/window.h"
#include "script/command.h"
#include "script/operands.h"
#include "ui/system_commands.h"

namespace {

// Names of load_font_ex and set_cursor must leave room for ".tga" in the 32-byte name.
constexpr size_t kLongestTgaBase = 27;
constexpr uintptr_t kArrowCursor = 32512;

bool LeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// True when the last path component of NAME has an extension (a "." in it).
bool HasExtension(const char* name) {
  bool dot = false;
  for (size_t i = 0; name[i]; ++i) {
    const uint8_t b = static_cast<uint8_t>(name[i]);
    if (LeadByte(b) && name[i + 1]) {
      ++i;
      continue;
    }
    if (b == '\\' || b == '/') dot = false;
    if (b == '.') dot = true;
  }
  return dot;
}

std::string FileName(AdvContext* c, int32_t file) {
  char name[32];
  AdvGetFileName(c, name, static_cast<uint32_t>(file), true);
  return std::string(name, strnlen(name, sizeof name));
}

// BASE + ".tga", or empty (logged) when BASE is too long for the 32-byte name.
std::string TgaName(const std::string& base, const char* command) {
  if (base.size() > kLongestTgaBase) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s : name too long [%s]", command, base.c_str());
    return {};
  }
  return base + ".tga";
}

// A 16-bit platform value as the script sees it.
int32_t Short(int32_t v) { return static_cast<int16_t>(v); }

// ---- fonts ---------------------------------------------------------------------------------

int CmdLoadFont(AdvContext* c) {
  std::string name = FileName(c, AdvArgs(c).Int());
  if (!HasExtension(name.c_str())) name += ".dat";
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "load_font %s", name.c_str());
  KuvFontLoad(name.c_str());
  return 1;
}

int CmdLoadFontEx(AdvContext* c) {
  const std::string name = TgaName(FileName(c, AdvArgs(c).Int()), "load_font_ex");
  if (name.empty()) return 1;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "load_font_ex %s", name.c_str());
  KuvExFontUnload();
  KuvExFontLoad(name.c_str());
  return 1;
}

int CmdUnloadFont(AdvContext*) {
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "unload_font");
  KuvFontUnload();
  return 1;
}

int CmdSetFontType(AdvContext* c) {
  const int32_t type = AdvArgs(c).Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_font_type %d", type);
  KuvFontSetType(type);
  return 1;
}

int CmdGetFontType(AdvContext* c) {
  const int32_t type = Short(KuvFontGetType());
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] get_font_type", type);
  AdvSetResult(c, type);
  return 1;
}

int CmdSetFontSize(AdvContext* c) {
  const int32_t size = AdvArgs(c).Int();
  AdvSetResult(c, Short(KuvFontGetFontSize()));
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_font_size %d", size);
  KuvFontSetFontSize(size);
  return 1;
}

int CmdGetFontSize(AdvContext* c) {
  const int32_t size = Short(KuvFontGetFontSize());
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] get_font_size", size);
  AdvSetResult(c, size);
  return 1;
}

int CmdSetFontEffect(AdvContext* c) {
  const int32_t effect = AdvArgs(c).Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_font_effect %d", effect);
  KuvFontSetEffect(effect);
  return 1;
}

int CmdGetFontEffect(AdvContext* c) {
  const int32_t effect = Short(KuvFontGetEffect());
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] get_font_effect", effect);
  AdvSetResult(c, effect);
  return 1;
}

int CmdSetFontColor(AdvContext* c) {
  AdvArgs args(c);
  const int32_t text = args.Int(), edge = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_font_color %d, %d", text, edge);
  KuvFontSetColor(static_cast<uint32_t>(text), static_cast<uint32_t>(edge));
  return 1;
}

int CmdGetFontColor(AdvContext* c) {
  const int32_t which = AdvArgs(c).Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "get_font_color %d", which);
  uint32_t text = 0, edge = 0;
  KuvFontGetColor(&text, &edge);
  AdvSetResult(c, static_cast<int32_t>(which ? edge : text));
  return 1;
}

// ---- keys ----------------------------------------------------------------------------------

int CmdKeyCancel(AdvContext* c) {
  AdvArgs args(c);
  const int32_t mask = args.Int(), second = args.Int();
  c->keyCancelMask = static_cast<uint32_t>(mask);
  c->keyCancelArg = second;
  KuvInputKeyCancel(static_cast<uint32_t>(mask), second);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "key_canncel %d", mask);
  if (KuvDebugIs() && (mask & KUV_KEY_CTRL)) {
    static const AdvSjisText kLine(u8"CTRLキーの制御がキャンセルされました");
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "%s", kLine.c_str());
  }
  return 1;
}

int CmdClearPushKeys(AdvContext* c) {
  c->collectedKeys = 0;
  return 1;
}

int CmdGetCollectedKeys(AdvContext* c) {
  AdvSetResult(c, static_cast<int32_t>(c->collectedKeys));
  return 1;
}

int KeyWord(AdvContext* c, uint32_t (*read)(), const char* trace) {
  const int32_t keys = static_cast<int32_t>(read());
  KuvDebugPrintf(KUV_LOG_TRACE, 0, trace, keys);
  AdvSetResult(c, keys);
  return 1;
}

int CmdGetPushKey(AdvContext* c) { return KeyWord(c, KuvInputGetKeyPush, "[%d] get_push_key"); }
int CmdGetOnKey(AdvContext* c) { return KeyWord(c, KuvInputGetKeyOn, "[%d] get_on_key"); }
int CmdGetPullKey(AdvContext* c) { return KeyWord(c, KuvInputGetKeyPull, "[%d] get_pull_key"); }

// A Windows virtual-key code as the bits of the platform's key words; 0 for keys the platform
// does not report.
uint32_t VirtualKeyBits(int32_t vk) {
  if (vk >= 0x70 && vk <= 0x7B) return KUV_KEY_F1 << (vk - 0x70);  // F1..F12
  switch (vk) {
    case 0x01: return KUV_KEY_LBUTTON;
    case 0x02: return KUV_KEY_RBUTTON;
    case 0x04: return KUV_KEY_MBUTTON;
    case 0x08: return KUV_KEY_BACKSPACE;
    case 0x09: return KUV_KEY_TAB;
    case 0x0D: return KUV_KEY_ENTER;
    case 0x10: case 0xA0: case 0xA1: return KUV_KEY_SHIFT;
    case 0x11: case 0xA2: case 0xA3: return KUV_KEY_CTRL;
    case 0x12: case 0xA4: case 0xA5: return KUV_KEY_ALT;
    case 0x1B: return KUV_KEY_ESCAPE;
    case 0x20: return KUV_KEY_SPACE;
    case 0x21: return KUV_KEY_PAGE_UP;
    case 0x22: return KUV_KEY_PAGE_DOWN;
    case 0x25: return KUV_KEY_LEFT;
    case 0x26: return KUV_KEY_UP;
    case 0x27: return KUV_KEY_RIGHT;
    case 0x28: return KUV_KEY_DOWN;
    case 0x2E: return KUV_KEY_DELETE;
    default: return 0;
  }
}

int CmdGetAsyncKey(AdvContext* c) {
  const int32_t vk = AdvArgs(c).Int();
  const uint32_t bits = VirtualKeyBits(vk);
  const int32_t down = IsActive() && bits && (KuvInputGetKeyOn() & bits) ? 1 : 0;
  if (down) KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] get_async_key %d", down, vk);
  AdvSetResult(c, down);
  return 1;
}

int CmdInputClear(AdvContext* c) {
  KuvInputClear();
  KuvInputKeyRepeatClear();
  c->textWindow.bAdvance = 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "input_clear");
  return 1;
}

// ---- mouse and cursor ------------------------------------------------------------------------

int CmdGetMousePos(AdvContext* c) {
  AdvArgs args(c);
  const int32_t xv = args.Int(), yv = args.Int();
  AdvTempStore(c, xv, KuvInputGetMouseX());
  AdvTempStore(c, yv, KuvInputGetMouseY());
  return 1;
}

int CmdSetMousePos(AdvContext* c) {
  AdvArgs args(c);
  const int32_t x = args.Int(), y = args.Int();
  KuvCursorSetPos(x, y);
  return 1;
}

int CmdSetCursor(AdvContext* c) {
  AdvArgs args(c);
  const int32_t file = args.Int(), x = args.Int(), y = args.Int();
  if (static_cast<uint32_t>(file) == 0x0FFFFFFFu) {
    KuvSetCursor(reinterpret_cast<const char*>(kArrowCursor), 1, 0, 0);
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_cursor NULL");
    return 1;
  }
  const std::string name = TgaName(FileName(c, file), "set_cursor");
  if (name.empty()) return 1;
  KuvSetCursor(name.c_str(), 0, x, y);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_cursor %s, %d, %d", name.c_str(), x, y);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x09000c, "get_mouse_pos", CmdGetMousePos},
    {0x09000f, "load_font", CmdLoadFont},
    {0x090010, "unload_font", CmdUnloadFont},
    {0x090011, "set_font_type", CmdSetFontType},
    {0x090012, "key_canncel", CmdKeyCancel},
    {0x090013, "set_font_color", CmdSetFontColor},
    {0x090014, "load_font_ex", CmdLoadFontEx},
    {0x090019, "clear_push_keys", CmdClearPushKeys},
    {0x09001a, "get_collected_keys", CmdGetCollectedKeys},
    {0x09001b, "set_font_size", CmdSetFontSize},
    {0x09001c, "get_font_size", CmdGetFontSize},
    {0x09001d, "get_font_type", CmdGetFontType},
    {0x09001e, "set_font_effect", CmdSetFontEffect},
    {0x09001f, "get_font_effect", CmdGetFontEffect},
    {0x090020, "get_pull_key", CmdGetPullKey},
    {0x090021, "get_on_key", CmdGetOnKey},
    {0x090022, "get_push_key", CmdGetPushKey},
    {0x090023, "input_clear", CmdInputClear},
    {0x090030, "set_cursor", CmdSetCursor},
    {0x090036, "get_async_key", CmdGetAsyncKey},
    {0x090037, "get_font_color", CmdGetFontColor},
    {0x09003d, "set_mouse_pos", CmdSetMousePos},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
