// The favourite commands of group 0x12: the store, its memo table and its file.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/context.h"
#include "core/sjis_text.h"
#include "platform/log.h"
#include "script/command.h"
#include "script/operands.h"
#include "script/script_tables.h"
#include "script/value_stack.h"
#include "sound/favourite_voices.h"
#include "sound/voice_list.h"
#include "text/text_window.h"
#include "util/sjis.h"

namespace {

// Lets scripts keep a list of favourite voice lines, with a small table of numbers beside it, in
// one store shared by the handlers. A handler reads its operands, checks any index, changes or
// reads the store and usually answers through AdvSetResult; it returns 1 even when the request
// failed. Edits stay in memory until favsave or favreload writes them, and both need a path set
// earlier by favinit or favfile. Records are addressed by index, while the number inside a record
// is a separate value that favsearchno turns back into an index.
AdvFavoriteStore& Store() { return AdvFavoriteStoreGet(); }

// Deleted records still lie below count, so their indexes stay valid.
bool ValidIndex(int32_t index) { return index >= 0 && index < Store().count; }

// Returns a copy because the buffer is reused: PopNewFavourite calls this three times in a row,
// and pointers into the buffer would all show the last text. The text is taken from behind the
// first four bytes.
std::string TextOf(AdvContext* c, uint32_t operand) {
  static thread_local char buffer[4 + 8192];
  AdvGetText(c, buffer, operand, sizeof buffer);
  return buffer + 4;
}

// The string bit only tags the operand's type and must be masked off before the variable is looked
// up. Text that is too long is cut without splitting a double-byte character.
void StoreString(AdvContext* c, uint32_t operand, const char* text) {
  AdvSjisCopyCut(AdvGetVarString(c, operand & ~ADV_OPERAND_STRING_BIT), ADV_STRING_VARIABLE_SIZE, text);
}

// The fields of a new favourite: the three text operands, or with a name operand of 0 the
// current message of the window.
struct NewFavourite {
  // A negative number asks AdvFavAdd to choose one: the largest in the store plus one, so 3 and 7
  // give 8, or 0 for an empty store.
  int32_t number;
  std::string name, voice, text;
};

NewFavourite PopNewFavourite(AdvContext* c) {
  AdvArgs args(c);
  NewFavourite f;
  f.number = args.Int();
  // All three text operands are read before the choice below, so the command takes the same four
  // operands in either form.
  const auto name = static_cast<uint32_t>(args.Int());
  const auto voice = static_cast<uint32_t>(args.Int());
  const auto text = static_cast<uint32_t>(args.Int());
  if (name == 0) {
    const AdvTextWindow& w = c->textWindow;
    // strnlen bounds the copy to the array even if no terminator is found in it.
    f.name.assign(w.szName, strnlen(w.szName, sizeof w.szName));
    f.voice.assign(w.szVoice, strnlen(w.szVoice, sizeof w.szVoice));
    f.text.assign(w.szText, strnlen(w.szText, sizeof w.szText));
  } else {
    f.name = TextOf(c, name);
    f.voice = TextOf(c, voice);
    f.text = TextOf(c, text);
  }
  return f;
}

int32_t AddFavourite(const NewFavourite& f) {
  std::string stripped = f.text;
  // Stripping the full text first keeps tags from using up the record's limited space: "<b>Hi</b>"
  // becomes "Hi". The text shrinks in place but the string keeps its old size, so it must be
  // passed on as c_str().
  AdvFavoriteStripMarkup(stripped.data());
  return AdvFavAdd(f.number, f.name.c_str(), f.voice.c_str(), stripped.c_str());
}

// The records of the voice list of RECORD's voice, upper-cased, appended as "|RECORD".
void ExpandVoiceList(AdvFavoriteRecord& record) {
  // A voice that already contains "|" is taken as expanded and left alone.
  if (std::strchr(record.voice, '|')) return;
  AdvVoiceList list(record.voice);
  if (!list.open()) return;
  std::string voice = record.voice;
  for (int i = 0; list.more(i); ++i) {
    char name[ADV_SOUND_NAME];
    // An entry that cannot be read is skipped and the loop goes on with the next.
    if (!list.next(name)) continue;
    AdvVoiceNameUpper(name);
    voice += "|";
    voice += name;
  }
  // The names are gathered outside the record and cut to the field at the end; voice "a" with list
  // entries b and c gives "a|B|C".
  AdvSjisCopyCut(record.voice, sizeof record.voice, voice.data(), voice.size());
  // Cuts the field at a line feed or at the quote-comma-quote sequence, either of which would
  // break the record's line when the file is read back.
  AdvFavoriteKeepWritable(record.voice, false);
}

int FavInit(AdvContext* c) {
  const auto path = static_cast<uint32_t>(AdvArgs(c).Int());
  AdvFavoriteStore& s = Store();
  s.count = 0;
  std::memset(s.records, 0, sizeof s.records);
  std::memset(s.memo, 0, sizeof s.memo);
  s.path[0] = 0;
  // An operand of -1 leaves the path empty; favload then answers -1 and favsave 0. The capacity
  // set by favmax is not reset here.
  if (path != 0xFFFFFFFFu) AdvSjisCopyCut(s.path, sizeof s.path, TextOf(c, path).c_str());
  return 1;
}

int FavAdd(AdvContext* c) {
  static const AdvSjisText kFailed(u8"favadd : 追加出来ませんでした。");
  const NewFavourite f = PopNewFavourite(c);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "favadd [%d][%s][%s][%s]", f.number, f.name.c_str(), f.voice.c_str(), f.text.c_str());
  const int32_t number = AddFavourite(f);
  if (number < 0) KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", kFailed.c_str());
  // The result is the new record's number, not its index, or -1 when the store is full or the
  // numbers have run out.
  AdvSetResult(c, number);
  return 1;
}

int FavAddEx(AdvContext* c) {
  static const AdvSjisText kFailed(u8"favaddex : 追加出来ませんでした。");
  const NewFavourite f = PopNewFavourite(c);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "favaddex [%d][%s][%s][%s]", f.number, f.name.c_str(), f.voice.c_str(), f.text.c_str());
  const int32_t number = AddFavourite(f);
  if (number < 0) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", kFailed.c_str());
  } else {
    // AdvFavAdd appends, so the new record is the last one. This holds only after success;
    // otherwise count - 1 would name an older record, or -1 in an empty store.
    ExpandVoiceList(Store().records[Store().count - 1]);
  }
  AdvSetResult(c, number);
  return 1;
}

int FavDel(AdvContext* c) {
  static const AdvSjisText kFailed(u8"favdel : 削除出来ませんでした。");
  const int32_t index = AdvArgs(c).Int();
  if (!ValidIndex(index)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", kFailed.c_str());
    AdvSetResult(c, 0);
    return 1;
  }
  AdvFavoriteRecord& r = Store().records[index];
  r = {};
  // The slot is emptied but count stays, so other indexes do not move. AdvFavSave skips negative
  // numbers: with records 5, 6, 7, deleting index 1 leaves 7 at index 2 until a favreload moves it
  // to 1.
  r.number = -1;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "favdel [%d]", index);
  AdvSetResult(c, 1);
  return 1;
}

int FavSwap(AdvContext* c) {
  static const AdvSjisText kFailed(u8"favswap [%d][%d] : 入替え出来ませんでした。");
  AdvArgs args(c);
  const int32_t a = args.Int();
  const int32_t b = args.Int();
  if (!ValidIndex(a) || !ValidIndex(b)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kFailed.c_str(), a, b);
    return 1;
  }
  // Whole records change places, and the file is written in index order, so the new order survives
  // a save and load.
  std::swap(Store().records[a], Store().records[b]);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "favswap [%d][%d]", a, b);
  AdvSetResult(c, 1);
  return 1;
}

int FavLoad(AdvContext* c) {
  // The result is the number of records read, or -1. AdvFavLoad fills the store only after the
  // whole file has parsed, so a refused file leaves the current records as they were.
  const int32_t result = Store().path[0] ? AdvFavLoad() : -1;
  if (result == -1) KuvDebugPrintf(KUV_LOG_TRACE, 0, "favload error [%s]", Store().path);
  else KuvDebugPrintf(KUV_LOG_TRACE, 0, "favload [%s]", Store().path);
  AdvSetResult(c, result);
  return 1;
}

int FavSave(AdvContext* c) {
  const bool saved = Store().path[0] && AdvFavSave();
  if (saved) KuvDebugPrintf(KUV_LOG_TRACE, 0, "favsave [%s]", Store().path);
  else KuvDebugPrintf(KUV_LOG_ERROR, 0, "favsave error [%s]", Store().path);
  AdvSetResult(c, saved ? 1 : 0);
  return 1;
}

// favget into a string variable: the variable is emptied, then takes the name, voice or text.
void GetIntoString(AdvContext* c, int32_t index, int32_t field, uint32_t destination) {
  const AdvFavoriteRecord& r = Store().records[index];
  // Emptied first so that the number, the flag or an unknown field does not leave old text in the
  // variable.
  StoreString(c, destination, "");
  // This is the answer for the text fields; the number, the flag and an unknown field override it
  // below.
  AdvSetResult(c, 1);
  switch (field) {
    case 0: AdvSetResult(c, r.number); KuvDebugPrintf(KUV_LOG_TRACE, 0, "favget %d num [%d]", index, r.number); break;
    case 1: AdvSetResult(c, r.flag); KuvDebugPrintf(KUV_LOG_TRACE, 0, "favget %d flag [%d]", index, r.flag); break;
    case 2: StoreString(c, destination, r.name); KuvDebugPrintf(KUV_LOG_TRACE, 0, "favget %d name [%s]", index, r.name); break;
    case 3: StoreString(c, destination, r.voice); KuvDebugPrintf(KUV_LOG_TRACE, 0, "favget %d voice [%s]", index, r.voice); break;
    case 4: StoreString(c, destination, r.text); KuvDebugPrintf(KUV_LOG_TRACE, 0, "favget %d text [%s]", index, r.text); break;
    default:
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "favget error [%d][%d]", index, field);
      AdvSetResult(c, -1);
  }
}

int FavGet(AdvContext* c) {
  static const AdvSjisText kNotString(u8"favget[%d] : string型以外の型を指定しました。");
  AdvArgs args(c);
  const int32_t index = args.Int();
  const int32_t field = args.Int();
  const auto destination = static_cast<uint32_t>(args.Int());
  if (!ValidIndex(index)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "favget error [%d]", index);
    AdvSetResult(c, -1);
    return 1;
  }
  // Only a string variable can take the texts. Without the string bit the destination is not
  // written, and number or flag comes back as the result alone.
  if (destination & ADV_OPERAND_STRING_BIT) {
    GetIntoString(c, index, field, destination);
    return 1;
  }
  const AdvFavoriteRecord& r = Store().records[index];
  if (field == 0) {
    AdvSetResult(c, r.number);
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "favget %d num [%d]", index, r.number);
  } else if (field == 1) {
    AdvSetResult(c, r.flag);
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "favget %d flag [%d]", index, r.flag);
  } else {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kNotString.c_str(), index);
  }
  return 1;
}

int FavGetFlag(AdvContext* c) {
  const int32_t index = AdvArgs(c).Int();
  if (!ValidIndex(index)) {
    AdvSetResult(c, 0);
    return 1;
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "favgetflag [%d]", index);
  AdvSetResult(c, Store().records[index].flag);
  return 1;
}

int FavSetFlag(AdvContext* c) {
  AdvArgs args(c);
  const int32_t index = args.Int();
  const int32_t value = args.Int();
  if (!ValidIndex(index)) {
    AdvSetResult(c, 0);
    return 1;
  }
  // Only the low byte is kept, as a signed value: 200 is stored as -56 and 300 as 44. This matches
  // the range -128 to 127 that the file reader accepts.
  Store().records[index].flag = static_cast<int8_t>(value & 0xFF);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "favsetflag [%d, %d]", index, value);
  AdvSetResult(c, 1);
  return 1;
}

int FavFile(AdvContext* c) {
  const auto path = static_cast<uint32_t>(AdvArgs(c).Int());
  // Only the path changes; the records stay, so a following favsave writes them to the new file.
  AdvSjisCopyCut(Store().path, sizeof Store().path, TextOf(c, path).c_str());
  return 1;
}

int FavSearchNo(AdvContext* c) {
  const int32_t number = AdvArgs(c).Int();
  // The lowest index wins, since favadd accepts a number that is already in use. Searching for -1
  // finds the first deleted record.
  for (int32_t i = 0; i < Store().count; ++i) {
    if (Store().records[i].number != number) continue;
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "favsearchno [%d,$d]", number);
    AdvSetResult(c, i);
    return 1;
  }
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "favsearchno not found [%d]", number);
  AdvSetResult(c, -1);
  return 1;
}

int FavReload(AdvContext*) {
  if (!Store().path[0]) return 1;
  // Saving comes first because loading replaces the records with the file's content. The round
  // trip also drops deleted records and closes their gaps.
  AdvFavSave();
  AdvFavLoad();
  return 1;
}

int FavSetMem(AdvContext* c) {
  static const AdvSjisText kRange(u8"favsetmem : 範囲オーバーです[%d]");
  AdvArgs args(c);
  const int32_t index = args.Int();
  const int32_t value = args.Int();
  if (index < 0 || index >= ADV_FAVORITE_MEMO) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kRange.c_str(), index);
    AdvSetResult(c, 0);
    return 1;
  }
  // The memo table is not part of the favourites file, and favinit zeroes it.
  Store().memo[index] = value;
  return 1;
}

int FavGetMem(AdvContext* c) {
  static const AdvSjisText kRange(u8"favgetmem : 範囲オーバーです[%d]");
  const int32_t index = AdvArgs(c).Int();
  if (index < 0 || index >= ADV_FAVORITE_MEMO) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kRange.c_str(), index);
    AdvSetResult(c, 0);
    return 1;
  }
  AdvSetResult(c, Store().memo[index]);
  return 1;
}

int FavMax(AdvContext* c) {
  // Limits only later additions, together with ADV_FAVORITE_RECORDS. Lowering it removes nothing,
  // and favload does not consult it.
  Store().capacity = AdvArgs(c).Int();
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x12003c, "favinit", FavInit},         {0x12003d, "favadd", FavAdd},
    {0x12003e, "favdel", FavDel},           {0x12003f, "favswap", FavSwap},
    {0x120040, "favload", FavLoad},         {0x120041, "favsave", FavSave},
    {0x120042, "favget", FavGet},           {0x120043, "favgetflag", FavGetFlag},
    {0x120044, "favsetflag", FavSetFlag},   {0x120045, "favfile", FavFile},
    {0x120046, "favsearchno", FavSearchNo}, {0x120047, "favreload", FavReload},
    {0x120048, "favsetmem", FavSetMem},     {0x120049, "favgetmem", FavGetMem},
    {0x12004f, "favmax", FavMax},           {0x120084, "favaddex", FavAddEx},
};
// Takes the table during static initialisation, so the table must be defined above it.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
