// Swapping the files of two slots (move_file) so that a crash at any step can be mended: the pair
// is written to a small journal before the first move, and a journal left behind by a run that
// died is taken to the end of its swap at start-up and before the next swap. Afterwards each of
// the two slots holds either its old file or its new one.
#pragma once
#include <cstdint>

// The journal ("swap" and the two slot numbers, 12 bytes) and the file that holds b's file
// while the two are swapped, both in the save folder.
inline constexpr char kAdvSwapJournal[] = "save_swap.dat";
inline constexpr char kAdvSwapTemporary[] = "save_tmp.dat";

// move_file(a, b): b's file goes to save_tmp.dat, a's file to b's name, save_tmp.dat to a's name.
// With a = -1, a's name is the slot format's save-01.dat and only b's file moves (there must be
// no save-01.dat yet). 1 when every move was made (both files existed; for a = -1, b's file);
// else 0. A move that fails puts back what the earlier ones moved; a slot without a file still
// receives the other slot's file (result 0). The newest slot follows the moved files.
int AdvSlotMove(int32_t a, int32_t b);

// Finishes a swap that a crash cut short, as its journal records it; a save_tmp.dat without a
// journal is kept under the first free name save_tmp-N.dat so that it blocks no later swap.
// False (logged) when the folder could not be brought into order; the journal then stays.
bool AdvSlotSwapRecover();
