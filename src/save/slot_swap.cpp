#include "save/slot_swap.h"

#include <cstring>
#include <string>

#include "os/file.h"
#include "platform/log.h"
#include "save/save_files.h"
#include "save/save_folder.h"
#include "save/slot_file.h"
#include "util/bytes.h"

namespace {

constexpr char kMark[4] = {'s', 'w', 'a', 'p'};
constexpr size_t kJournalSize = 12;

std::string FolderFile(const char* name) { return std::string(AdvSaveFolderPath) + "/" + name; }
bool Exists(const std::string& path) { return adv::os::path_exists(path.c_str()); }
bool Same(const std::string& x, const std::string& y) { return adv::os::same_file(x.c_str(), y.c_str()); }
bool Move(const std::string& from, const std::string& to) { return AdvSaveMoveFile(from.c_str(), to.c_str()); }
bool Remove(const std::string& path) { return adv::os::delete_file(path.c_str()); }

struct SwapPair {
  int32_t a, b;
};

// The three names of a swap.
struct SwapFiles {
  std::string a, b, temporary;
  bool a_moves;  // false for a = -1 (only b's file moves, to save-01.dat) and for a = b
};

SwapFiles FilesOf(SwapPair pair) {
  return {AdvSlotFormatPath(pair.a), AdvSlotFormatPath(pair.b), FolderFile(kAdvSwapTemporary),
          pair.a != -1 && pair.a != pair.b};
}

bool WriteJournal(SwapPair pair) {
  adv::ByteWriter out;
  out.bytes(kMark, sizeof kMark);
  out.i32(pair.a);
  out.i32(pair.b);
  return AdvSaveWriteFile(FolderFile(kAdvSwapJournal).c_str(), out.data(), out.size());
}

// The pair of a journal left behind: false when there is none or it is not one.
bool ReadJournal(SwapPair* pair) {
  std::string bytes;
  if (!adv::os::read_whole_file(FolderFile(kAdvSwapJournal).c_str(), &bytes)) return false;
  if (bytes.size() != kJournalSize || std::memcmp(bytes.data(), kMark, sizeof kMark) != 0) return false;
  adv::ByteReader in(reinterpret_cast<const uint8_t*>(bytes.data()) + sizeof kMark, kJournalSize - sizeof kMark);
  pair->a = in.i32();
  pair->b = in.i32();
  return true;
}

// The moves in their order; a move that fails puts back what the earlier ones moved. False when
// a move failed.
bool Swap(const SwapFiles& f, bool has_a, bool has_b) {
  if (has_b && !Move(f.b, f.temporary)) return false;
  if (has_a && !Move(f.a, f.b)) {
    if (has_b) Move(f.temporary, f.b);
    return false;
  }
  if (has_b && !Move(f.temporary, f.a)) {
    if (has_a) Move(f.b, f.a);
    Move(f.temporary, f.b);
    return false;
  }
  return true;
}

// Keeps a save_tmp.dat that no journal claims under a free name, so that it blocks no swap.
bool KeepAside(const std::string& temporary) {
  for (int n = 1; n <= 999; ++n) {
    const std::string kept = FolderFile(("save_tmp-" + std::to_string(n) + ".dat").c_str());
    if (Exists(kept)) continue;
    if (!Move(temporary, kept)) break;
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "move_file : %s belonged to no swap; kept as %s", temporary.c_str(), kept.c_str());
    return true;
  }
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "move_file : %s belongs to no swap and is in the way", temporary.c_str());
  return false;
}

// Takes a swap to its end from any point its moves stopped at. Each move is a link of the new
// name and then the removal of the old one, so a file may be seen under both names.
bool FinishSwap(const SwapFiles& f) {
  if (!Exists(f.temporary)) {
    // A swap without b's file moves a's file only; cut between link and unlink, both names hold it.
    return !(f.a_moves && Same(f.a, f.b)) || Remove(f.a);
  }
  if (Same(f.temporary, f.a)) return Remove(f.temporary);  // the last move was cut short
  if (Same(f.temporary, f.b) && !Remove(f.b)) return false;  // the first move was cut short
  if (f.a_moves && Same(f.a, f.b)) {
    if (!Remove(f.a)) return false;  // the middle move was cut short
  } else if (f.a_moves && Exists(f.a) && !Exists(f.b) && !Move(f.a, f.b)) {
    return false;  // the middle move was not made yet
  }
  if (!Exists(f.a)) return Move(f.temporary, f.a);
  if (!Exists(f.b)) return Move(f.temporary, f.b);  // a's name is taken: b's file goes back
  return KeepAside(f.temporary);                    // all three taken: no swap leaves that
}

// The swap is over: its moves are made durable before the journal goes.
void EndJournal() {
  adv::os::sync_folder(AdvSaveFolderPath);
  Remove(FolderFile(kAdvSwapJournal));
}

}  // namespace

bool AdvSlotSwapRecover() {
  const std::string journal = FolderFile(kAdvSwapJournal), temporary = FolderFile(kAdvSwapTemporary);
  SwapPair pair{};
  if (ReadJournal(&pair)) {
    if (!FinishSwap(FilesOf(pair))) {
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "move_file : the swap of slots %d and %d cut short by a crash cannot be finished",
                     pair.a, pair.b);
      return false;
    }
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "move_file : finished the swap of slots %d and %d cut short by a crash", pair.a,
                   pair.b);
  } else if (Exists(temporary) && !KeepAside(temporary)) {
    return false;
  }
  if (Exists(journal)) EndJournal();
  return true;
}

int AdvSlotMove(int32_t a, int32_t b) {
  const SwapFiles f = FilesOf({a, b});
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "move_file %s, %s", f.a.c_str(), f.b.c_str());
  if (!AdvSlotSwapRecover()) return 0;
  const bool has_b = Exists(f.b), has_a = f.a_moves && Exists(f.a);
  if (!has_a && !has_b) return 0;
  if (!f.a_moves && Exists(f.a)) return 0;  // save-01.dat (or, for a = b, b's own file) is in the way
  if (!WriteJournal({a, b})) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "move_file : the swap could not be recorded; nothing moved");
    return 0;
  }
  const bool moved = Swap(f, has_a, has_b);
  // A move that failed and could not be put back is taken to the end instead.
  if (!FinishSwap(f)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "move_file : the swap of slots %d and %d is left to the next start", a, b);
    return 0;
  }
  EndJournal();
  if (!moved) return 0;
  int32_t& newest = AdvNewestSlot();
  if (newest == b)
    newest = a;
  else if (newest == a)
    newest = b;
  return has_b && (has_a || !f.a_moves) ? 1 : 0;
}
