// The backlog page: lives in text/ beside the backlog entries and the renderer it draws them with.
// Sprites for the entries' names, texts, voice marks and extra images, the face and jump buttons
// per line, the highlight under the pointer and the voice replay.
#pragma once
#include <cstdint>

struct AdvContext;

enum { ADV_HISTORY_FACE_BUTTON = 0, ADV_HISTORY_JUMP_BUTTON = 1 };

// history_begin: opens the page, measures the entries and shows the newest ones.
void AdvHistoryPageOpen(AdvContext* context);
// Releases the shown page and builds it again from entry TOP (nothing shown when TOP lies past
// the count).
void AdvHistoryPageBuild(AdvContext* context, int32_t top);
// history_update: the highlight under the pointer and the voice replay on a click.
void AdvHistoryPageUpdate(AdvContext* context);
// history_end: everything of the page released.
void AdvHistoryPageClose(AdvContext* context);

// A backlog button N of button group GROUP (element N of the page) from image NAME at (X, Y),
// with click and on labels (label numbers); KIND face or jump. False when the group is not set
// up, the numbers lie outside it or the image cannot be loaded.
bool AdvHistoryButtonCreate(AdvContext* context, int group, int n, const char* name, int32_t x, int32_t y,
                            uint32_t clickLabel, uint32_t onLabel, int kind);
// Deletes button N of GROUP, or every button of it for N = -1; a hovered one runs its off label.
void AdvHistoryButtonDelete(AdvContext* context, int group, int n);
