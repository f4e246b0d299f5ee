// The eight message commands: a save point, the window filled with name and text, the voice, the
// backlog entry, the reveal set up, the window shown and the script held at the message.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/task_data.h"
#include "graphics/image.h"
#include "platform/font.h"
#include "platform/list.h"
#include "platform/log.h"
#include "platform/time.h"
#include "script/call_records.h"
#include "script/command.h"
#include "script/interpreter.h"
#include "script/operands.h"
#include "script/script_thread.h"
#include "script/value_stack.h"
#include "text/glyph_reveal.h"
#include "text/history.h"
#include "text/markup.h"
#include "text/message_kinds.h"
#include "text/text_peers.h"
#include "text/window_parts.h"
#include "util/sjis.h"

namespace {

// Runs the message commands. The table at the end binds each command to AdvTextMessageRun with a
// constant AdvMessageKind, whose flags choose the steps. A run takes its arguments from the stack,
// fills the context's text window, draws name and text, records them in the backlog, sets the
// reveal, shows the window and yields. In voice thread mode the deferred kinds go through
// DeferredVoice instead, which keeps the message in g_pending and draws it at once or from
// vm_step_hook when the voice is ready.
constexpr uint32_t kStringVariableBit = 0x10000000;
// Subtracted from the script point to get the start of the call, where the command can run again.
constexpr uint32_t kCallBytes = 12;

// Without task data the settings read as zero-initialised, so callers need no null test.
const AdvSystemData& System() {
  static const AdvSystemData none{};
  const AdvTaskData* data = AdvTaskDataGet();
  return data ? data->system : none;
}

AdvSystemTables* Tables() {
  AdvTaskData* data = AdvTaskDataGet();
  return data ? &data->tables : nullptr;
}

// The Text.dat text of an operand: its number and its text.
struct OperandText {
  uint32_t number = 0;
  bool fromTable = false;  // names a Text.dat entry (not none, not a string variable)
  std::string text;
};

// The buffer receives a four-byte number followed by the text, hence the 4 added to the capacity.
// Callers that need just the number pass a small capacity.
OperandText ReadText(AdvContext* context, uint32_t operand, size_t capacity) {
  std::string buffer(capacity + 4, '\0');
  AdvGetText(context, buffer.data(), operand, buffer.size());
  OperandText out;
  std::memcpy(&out.number, buffer.data(), 4);
  out.text = buffer.c_str() + 4;
  out.fromTable = operand != kAdvNoOperand && !(operand & kStringVariableBit);
  return out;
}

bool TextRead(AdvContext* context, uint32_t operand) {
  const OperandText t = ReadText(context, operand, 16);
  AdvSystemTables* tables = Tables();
  return t.fromTable && tables && AdvReadFlagTest(*tables, t.number);
}

// Points at the window's own line unit, so size tags and "<center>" change it directly during
// drawing.
AdvMarkupMask MaskView(AdvGlyphMask& mask) { return AdvMarkupMask{&mask.lLineUnit, mask.lStride}; }


void TraceStart(AdvContext* context) {
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "script_point %08x(%08x)", context->vm.scriptPoint, context->instructionPoint);
  if (!context->retStack) return;
  const int count = KuvListGetDataCount(context->retStack, ADV_TAG_DATA_ENTRY);
  for (int i = 0; i < count; ++i) {
    const auto* entry = static_cast<const DataEntry*>(KuvListGetData(context->retStack, ADV_TAG_DATA_ENTRY, i));
    if (entry) KuvDebugPrintf(KUV_LOG_TRACE, 0, "ret stack %08x %d/%d", entry->dwReturnPoint, i + 1, count);
  }
}

void CopySaveText(AdvContext* context) {
  AdvSaveBuffer& save = context->saveBuffer;
  const char* text = context->textWindow.szText;
  const size_t length = strnlen(text, ADV_TEXT_WINDOW_TEXT_SIZE);
  // A text that does not fit with its terminator leaves the previous save text in place.
  if (length > ADV_SAVE_TEXT_SIZE - 1) return;
  std::memset(save.szSaveText, 0, sizeof save.szSaveText);
  std::memcpy(save.szSaveText, text, length);
}

// The pending message of the deferred-voice mode.
struct PendingMessage {
  uint32_t voice, name, text;
  int32_t time;
  uint32_t flags;
};
// Holds one message; the next deferred command overwrites it.
PendingMessage g_pending{};
int32_t g_voiceThreadMode = 0;

}  // namespace

int32_t& AdvTextVoiceThreadMode() { return g_voiceThreadMode; }

void AdvTextMarkRead(AdvContext* context, uint32_t n) {
  AdvTextWindow& w = context->textWindow;
  AdvSystemTables* tables = Tables();
  if (tables && AdvReadFlagTest(*tables, n)) {
    // bCurrentRead is the state before this showing: a text met for the first time is flagged as
    // read at once but still counts as unread while it is drawn.
    w.bCurrentRead = 1;
    return;
  }
  if (tables) AdvReadFlagSet(*tables, n);
  w.bCurrentRead = 0;
  // Unread text ends skip mode unless the settings allow skipping it.
  if (!System().bSkipUnread && context->skipMode) {
    w.bAdvance = 0;
    AdvMessagePost(context, 1, 0);
  }
}

// No name: the backlog gets "no speaker" and nothing is drawn. A name beginning with "/n" is the
// player's name.
bool AdvTextFetchName(AdvContext* context, uint32_t operand) {
  AdvTextWindow& w = context->textWindow;
  if (operand == kAdvNoOperand) {
    AdvHistoryAdd(context, nullptr, ADV_HISTORY_NAME);
    return false;
  }
  const OperandText name = ReadText(context, operand, 256);
  if (name.text.empty()) {
    AdvHistoryAdd(context, nullptr, ADV_HISTORY_NAME);
    return false;
  }
  AdvSjisCopyCut(w.szName, sizeof w.szName, name.text.c_str());
  // Called with the name as the script wrote it, before "/n" is replaced, so the colour does not
  // depend on what the player is called.
  AdvTextColorByName(context, w.szName);
  if (name.text.compare(0, 2, "/n") == 0) {
    const AdvPlayerNameState& player = context->playerName;
    const size_t length = std::min<size_t>(std::max(player.lNameLength, 0), sizeof player.szName);
    // The whole name is replaced; anything after "/n" is dropped.
    std::memset(w.szName, 0, sizeof w.szName);
    std::memcpy(w.szName, player.szName, strnlen(player.szName, length));
  }
  return true;
}

void AdvTextDrawName(AdvContext* context, uint32_t operand) {
  AdvTextWindow& w = context->textWindow;
  AdvTextPaint(context, w.lpName);
  std::memset(w.szName, 0, sizeof w.szName);
  if (!AdvTextFetchName(context, operand)) return;
  const AdvTextWindowSettings& settings = AdvTextWindowSettingsGet();
  // Read after the fetch, because the fetch calls AdvTextColorByName.
  AdvTextColours colours{w.dwColour, w.dwEdgeColour};
  // Asks the read flags directly: the name is drawn before the text, so bCurrentRead does not yet
  // describe this message.
  const bool readPair = w.lMode == ADV_TEXT_MODE_PAGE && settings.bReadColours && TextRead(context, w.dwText);
  if (readPair) {
    colours = {settings.dwReadColour, settings.dwReadEdgeColour};
    KuvFontSetColor(colours.text, colours.edge);
  }
  int32_t penY = w.lMode == ADV_TEXT_MODE_PAGE ? 0 : 2;
  // Passes no mask, since the name has no reveal of its own, and a local pen, so the text's pens
  // stay untouched.
  if (w.lpName)
    AdvTextRenderMarkup(context, w.lpName->hSprite, w.szName, nullptr, &penY, 1024, 64, w.lFontSize, 0, colours, nullptr);
  if (readPair) KuvFontSetColor(w.dwColour, w.dwEdgeColour);
  w.dwContent |= ADV_TEXT_HAS_NAME;
  AdvHistoryAdd(context, w.szName, ADV_HISTORY_NAME);
}

// Draws EXPANDED from the current pens into the text sprite; the reveal length.
static int32_t DrawText(AdvContext* context, const char* expanded) {
  AdvTextWindow& w = context->textWindow;
  const AdvTextWindowSettings& settings = AdvTextWindowSettingsGet();
  AdvTextColours colours{w.dwColour, w.dwEdgeColour};
  const bool readPair = settings.bReadColours && w.bCurrentRead;
  if (readPair) {
    colours = {settings.dwReadColour, settings.dwReadEdgeColour};
    KuvFontSetColor(colours.text, colours.edge);
  }
  // The pens go in and come back through the window, which is how appended text continues where
  // the last draw ended.
  const AdvMarkupMask mask = MaskView(w.mask);
  int32_t length = 0;
  if (w.lpText)
    length = AdvTextRenderMarkup(context, w.lpText->hSprite, expanded, &w.lPenX, &w.lPenY, w.lWidth, w.lHeight,
                                 w.lFontSize, w.lRubySize, colours, &mask);
  if (readPair) KuvFontSetColor(w.dwColour, w.dwEdgeColour);
  if (AdvTextRevealModeGet().spaceSkip) length += 64;
  return length;
}

void AdvTextDrawNew(AdvContext* context, uint32_t operand) {
  AdvTextWindow& w = context->textWindow;
  AdvTextPaint(context, w.lpText);
  // The previous message may have changed the line unit through a large size or "<center>".
  w.mask.lLineUnit = w.mask.lLineHeight;
  w.mask.bActive = 0;
  const OperandText text = ReadText(context, operand, ADV_TEXT_WINDOW_TEXT_SIZE);
  // Must precede DrawText, which picks the colours from bCurrentRead.
  if (text.fromTable) AdvTextMarkRead(context, text.number);
  AdvTextExpand(context, w.szText, text.text.c_str());
  w.lPenX = w.lPenY = 0;
  w.lRevealOffset = 0;
  w.lTextLength = DrawText(context, w.szText);
  // With neither a time nor a text speed no mask is captured.
  if ((w.lTime || System().lTextSpeed) && w.lpText) AdvGlyphMaskCapture(w.lpText->hSprite, &w.mask);
  AdvHistoryAdd(context, w.szText, ADV_HISTORY_TEXT);
}

// The appended part is drawn from the pen into the same sprite; the earlier part's glyphs stay
// in AdvGlyphRectDoneList, so the capture hides only the new ones.
static void DrawAppend(AdvContext* context, const std::string& text) {
  AdvTextWindow& w = context->textWindow;
  // Uses the length before the new part is added: 304 at size 24 is 12 units, and at speed 30 the
  // reveal starts at 360.
  w.lRevealOffset = AdvTextTimeFor(w.lTextLength, w.lFontSize, System().lTextSpeed);
  char expanded[ADV_TEXT_WINDOW_TEXT_SIZE];
  AdvTextExpand(context, expanded, text.c_str());
  w.lTextLength += DrawText(context, expanded);
  if (w.lpText) AdvGlyphMaskCapture(w.lpText->hSprite, &w.mask);
  // The text is joined in expanded form, so szText holds what was drawn.
  AdvTextAppend(w.szText, sizeof w.szText, expanded);
}

// During a scene skip that stops at unread text: the arguments go back on the stack and the
// command runs again from its start with skipping over.
static bool SceneSkipStopUnread(AdvContext* context, const AdvMessageKind& kind, uint32_t voice, uint32_t name,
                                uint32_t text, int32_t time) {
  // A true result means the message was put off: the caller must return at once without drawing.
  if (!context->sceneSkip || context->sceneSkipArg != 0) return false;
  const OperandText t = ReadText(context, text, 16);
  AdvSystemTables* tables = Tables();
  // Skipping goes on through text already read. Text from a string variable has no read flag and
  // stops the skip.
  if (t.fromTable && tables && AdvReadFlagTest(*tables, t.number)) return false;
  // Pushed in the reverse of the order in which they are taken, so the voice is on top again; the
  // time goes back only for kinds that took one.
  if (kind.hasTime) AdvStackPush(context, time);
  AdvStackPush(context, static_cast<int32_t>(text));
  AdvStackPush(context, static_cast<int32_t>(name));
  AdvStackPush(context, static_cast<int32_t>(voice));
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "cancel scene skip text\n");
  context->sceneSkip = 0;
  context->textWindow.dwState = 0;  // no message is active until the command runs again
  AdvSavePointTake(context, context->vm.scriptPoint - kCallBytes);
  // If no snapshot resumes, the command is retried and the script yields.
  if (!AdvSnapshotResume(context)) {
    AdvScriptRetry(context);
    context->vm.yield = 1;
  }
  return true;
}

static void DeferredShow(AdvContext* context);

// VOICE_LINE is the log line of the voice: "text* : voice %s" for a voice passed over at once,
// "text : voice %s" for one the work thread loaded.
static void DeferredDraw(AdvContext* context, const char* voice_line) {
  AdvTextWindow& w = context->textWindow;
  const bool nKind = (g_pending.flags & ADV_TEXT_KIND_N) != 0;
  w.szText[0] = 0;
  AdvTextReadFontColours(w);
  // The drawing below adds to the backlog whatever the kind, so for the N kind recording is off
  // until DeferredShow turns it on again.
  if (nKind) {
    context->history.bRecordOff = 1;
  } else {
    AdvHistoryAdd(context, nullptr, ADV_HISTORY_OPEN);
  }
  AdvTextDrawName(context, w.dwName);
  AdvTextDrawNew(context, w.dwText);
  AdvSjisCopyCut(w.szVoice, sizeof w.szVoice, AdvSkippedVoiceName());
  AdvVoiceCallStart(context);
  if (w.szVoice[0]) {
    AdvHistoryAdd(context, w.szVoice, ADV_HISTORY_VOICE);
    KuvDebugPrintf(KUV_LOG_TRACE, 0, voice_line, w.szVoice);
    w.dwContent |= ADV_TEXT_HAS_VOICE;
  }
  DeferredShow(context);
}

static void DeferredPoll(AdvContext* context) {
  if (!AdvTextVoiceWorkerDone(context)) return;
  // Cleared before drawing, so the message is drawn once.
  vm_step_hook = nullptr;
  DeferredDraw(context, "text : voice %s");
}

static void DeferredShow(AdvContext* context) {
  AdvTextWindow& w = context->textWindow;
  const uint32_t flags = g_pending.flags;
  // Set only now: while the voice was awaited the state was 0.
  w.dwState = flags;
  if (!(flags & ADV_TEXT_KIND_N)) {
    AdvHistoryAdd(context, nullptr, ADV_HISTORY_COMMIT);
    CopySaveText(context);
  }
  AdvTextRestoreFontColours(w);
  AdvTextSetRevealTime(context, g_pending.time);
  w.bAdvance = 0;
  if (flags & ADV_TEXT_KIND_N) context->history.bRecordOff = 0;
  AdvTextWindowShow(context, 1);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "text*  %s", w.szText);
  if (AdvFastSkipIs(context)) AdvActionClearReserve(context);
  if (!(flags & ADV_TEXT_KIND_W)) AdvScriptPointPush(context);
  if (w.lMode == ADV_TEXT_MODE_PAGE && !(flags & ADV_TEXT_KIND_N)) AdvTextVnPageAppend(context);
  AdvTextIconPlace(context);
  context->vm.yield = 1;
}

static int DeferredVoice(AdvContext* context, const AdvMessageKind& kind, uint32_t voice, uint32_t name,
                         uint32_t text, int32_t time) {
  TraceStart(context);
  g_pending = {voice, name, text, time, kind.flags};
  // Drops a poll left by an earlier message, which would otherwise act on the g_pending just
  // overwritten.
  vm_step_hook = nullptr;
  if (!AdvTextWindowReady(context, "text*")) {
    AdvSetResult(context, 0);
    return 0;
  }
  AdvTextWindow& w = context->textWindow;
  w.dwName = name;
  w.dwText = text;
  w.dwVoice = voice;
  w.dwState = 0;
  w.dwContent = 0;
  w.lTime = time;
  w.bExternal = 0;
  if (SceneSkipStopUnread(context, kind, voice, name, text, time)) return 1;
  if (!AdvTextVoicePrepare(context)) {
    // The name and text stay undrawn until the poll finds the voice worker done.
    vm_step_hook = DeferredPoll;
    return 1;
  }
  DeferredDraw(context, "text* : voice %s");
  return 1;
}

int AdvTextMessageRun(AdvContext* context, const AdvMessageKind& kind) {
  TraceStart(context);
  if (vm_run_mode.load() == ADV_RUN_MAIN) AdvClickLatch.on = kind.latchOn ? 1 : 0;
  AdvTextRevealDoneClear();
  std::vector<AdvGlyphRect>& done = AdvGlyphRectDoneList();
  if (kind.append) {
    // Saved before drawing, since the renderer clears the current list at the start of a masked
    // draw.
    done.insert(done.end(), AdvGlyphRectList().begin(), AdvGlyphRectList().end());
  } else {
    done.clear();
  }
  const uint32_t callStart = context->vm.scriptPoint - kCallBytes;
  // Taken while the arguments are still on the stack, as a rerun from callStart needs them there.
  if (kind.savePoint) AdvSavePointTake(context, callStart);

  AdvArgs args(context);
  const uint32_t voice = static_cast<uint32_t>(args.Int());
  const uint32_t name = static_cast<uint32_t>(args.Int());
  const uint32_t textArg = static_cast<uint32_t>(args.Int());
  // The time is taken from the stack only for kinds that have one; otherwise the stack would go
  // out of step.
  const int32_t time = kind.hasTime ? args.Int() : 0;
  if (kind.deferred && g_voiceThreadMode) return DeferredVoice(context, kind, voice, name, textArg, time);
  if (!AdvTextWindowReady(context, kind.errorName)) {
    AdvSetResult(context, 0);
    return 0;
  }
  AdvTextWindow& w = context->textWindow;
  // Of the kinds below, only text_h has hideEarly, so a time of -2 has this meaning for it alone.
  const bool wholeNextFrame = kind.hideEarly && time == -2;
  w.dwVoice = voice;
  w.dwName = name;
  // Appended text keeps the number of the message it extends, so the name's read colours follow
  // that message.
  w.dwText = kind.append ? w.dwHistoryText : textArg;
  w.lTime = time;
  w.dwState = wholeNextFrame ? (ADV_TEXT_KIND_WHOLE | ADV_TEXT_END_ON_REVEAL | ADV_TEXT_REVEALING) : kind.flags;
  w.dwContent = 0;
  w.bExternal = 0;
  if (!kind.append && SceneSkipStopUnread(context, kind, voice, name, textArg, time)) return 1;

  if (!kind.append) w.szText[0] = 0;
  AdvTextReadFontColours(w);
  AdvHistory& history = context->history;
  if (kind.backlog) {
    AdvHistoryAdd(context, nullptr, ADV_HISTORY_OPEN);
  } else {
    // AdvTextDrawName and AdvTextDrawNew add to the backlog unasked, so recording stays off until
    // the window is shown.
    history.bRecordOff = 1;
  }
  AdvTextDrawName(context, name);
  if (kind.append) {
    const int32_t before = w.lTextLength;
    DrawAppend(context, ReadText(context, textArg, ADV_TEXT_WINDOW_TEXT_SIZE).text);
    const AdvTextRevealMode& mode = AdvTextRevealModeGet();
    // In the line sweep the offset is the earlier part's share of the given time, replacing the
    // one DrawAppend set: 400 of 1000 with a time of 500 starts at 200.
    if (mode.type == 0 && mode.fade && !mode.spaceSkip && time && w.lTextLength)
      w.lRevealOffset = static_cast<int32_t>(static_cast<float>(before) / static_cast<float>(w.lTextLength) *
                                             static_cast<float>(time));
  } else {
    AdvTextDrawNew(context, w.dwText);
    // Only a new message starts a voice; appended text leaves its voice argument unplayed.
    AdvTextVoiceStart(context, voice);
  }
  // Closes the entry opened above, after name, text and voice have had their turn.
  if (kind.backlog) AdvHistoryAdd(context, nullptr, ADV_HISTORY_COMMIT);
  if (kind.saveText) CopySaveText(context);

  AdvTextRestoreFontColours(w);
  if (wholeNextFrame) {
    w.lRevealTime = -1;
    w.dwStart = KuvtimeGetTime();
    w.dwWaitTime = 0;
  } else if (kind.hasTime) {
    AdvTextSetRevealTime(context, time);
  }
  if (kind.append) AdvTextRevealUpdate(context, 0);

  w.bAdvance = 0;
  AdvTextWindowShow(context, 1);
  if (!kind.backlog) history.bRecordOff = 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "%s  %s", kind.name, w.szText);
  if (AdvFastSkipIs(context)) AdvActionClearReserve(context);
  // Kinds without holds, such as text_w, go on without pushing the script point.
  if (kind.holds) AdvScriptPointPush(context);
  if (kind.pageAppend && !wholeNextFrame && w.lMode == ADV_TEXT_MODE_PAGE) AdvTextVnPageAppend(context);
  AdvTextIconPlace(context);
  context->vm.yield = 1;
  return 1;
}

namespace {

constexpr uint32_t kPlain = ADV_TEXT_KIND_PLAIN | ADV_TEXT_REVEALING;
constexpr uint32_t kW = ADV_TEXT_KIND_W | ADV_TEXT_REVEALING;
constexpr uint32_t kWhole = ADV_TEXT_KIND_WHOLE | ADV_TEXT_REVEALING;
constexpr uint32_t kN = ADV_TEXT_KIND_N | ADV_TEXT_REVEALING;

//                                 name       error      flags   time  save  defer backlog stext page  holds latch append hideEarly
const AdvMessageKind kText     = {"text",     "text",    kPlain,      true,  true,  true,  true,  true,  true,  true,  false, false, false};
const AdvMessageKind kTextW    = {"text_w",   "text_w",  kW,          true,  true,  true,  true,  true,  true,  false, true,  false, false};
const AdvMessageKind kTextA    = {"text_a",   "text_a",  kWhole,      false, true,  false, true,  true,  true,  true,  false, false, false};
// Carries both the whole and the W flags: it takes no time and does not hold the script.
const AdvMessageKind kTextWa   = {"text_wa",  "text_wa", kWhole | kW, false, true,  false, true,  true,  true,  false, true,  false, false};
const AdvMessageKind kTextN    = {"text_n",   "_text_n", kN,          true,  true,  true,  false, false, false, true,  true,  false, false};
// The one kind that appends. It takes no save point and writes neither backlog nor save text.
const AdvMessageKind kTextCat  = {"text_cat", "text_cat", kPlain,     true,  false, false, false, false, false, true,  false, true,  false};
const AdvMessageKind kTextH    = {"text_h",   "text_h",  kPlain,      true,  true,  false, false, false, true,  true,  false, false, true};
const AdvMessageKind kTextWh   = {"text_wh",  "text_wh", kW,          true,  true,  false, false, false, true,  false, true,  false, false};

// The wrappers exist because a table entry takes a function with the context as its sole argument.
int CmdText(AdvContext* c) { return AdvTextMessageRun(c, kText); }
int CmdTextW(AdvContext* c) { return AdvTextMessageRun(c, kTextW); }
int CmdTextA(AdvContext* c) { return AdvTextMessageRun(c, kTextA); }
int CmdTextWa(AdvContext* c) { return AdvTextMessageRun(c, kTextWa); }
int CmdTextN(AdvContext* c) { return AdvTextMessageRun(c, kTextN); }
int CmdTextCat(AdvContext* c) { return AdvTextMessageRun(c, kTextCat); }
int CmdTextH(AdvContext* c) { return AdvTextMessageRun(c, kTextH); }
int CmdTextWh(AdvContext* c) { return AdvTextMessageRun(c, kTextWh); }

const AdvCommandEntry kCommands[] = {
    {0x020002, "text", CmdText},         {0x02000f, "text_w", CmdTextW},   {0x020010, "text_a", CmdTextA},
    {0x020011, "text_wa", CmdTextWa},    {0x020012, "text_n", CmdTextN},   {0x020013, "text_cat", CmdTextCat},
    {0x02003e, "text_h", CmdTextH},      {0x02003f, "text_wh", CmdTextWh},
};
// Constructed during static initialisation, after kCommands because it stands below it.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
