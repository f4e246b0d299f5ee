// Favourite voices: a list of up to 1024 voice lines the player collected (number, speaker name,
// voice, text of the line), a memo table the scripts keep beside it, and the text file that stores
// the list in the save folder.
#pragma once
#include <cstdint>

enum {
  ADV_FAVORITE_RECORDS = 1024,
  ADV_FAVORITE_NAME = 255,
  ADV_FAVORITE_TEXT = 255,
  ADV_FAVORITE_VOICE = 128,
  ADV_FAVORITE_PATH = 4096,
  ADV_FAVORITE_MEMO = 4096,
};

struct AdvFavoriteRecord {
  int32_t number;                   // -1: deleted (the record keeps its place and its count)
  char name[ADV_FAVORITE_NAME];     // at most 254 bytes
  char text[ADV_FAVORITE_TEXT];     // markup removed
  char voice[ADV_FAVORITE_VOICE];   // a voice name, after favaddex followed by "|RECORD" per list record
  int8_t flag;                      // free for the scripts
};

struct AdvFavoriteStore {
  int32_t count;                    // records in use, deleted ones included
  AdvFavoriteRecord records[ADV_FAVORITE_RECORDS];
  char path[ADV_FAVORITE_PATH];     // the file's name in the save folder; empty = none
  int32_t memo[ADV_FAVORITE_MEMO];
  int32_t capacity;                 // favmax: adding refuses while count >= capacity
};

// The one store of the run (outside the task data; only favinit clears it).
AdvFavoriteStore& AdvFavoriteStoreGet();

// Cuts FIELD (NUL-terminated) to what the file's line format holds and reads back the same:
// nothing from a line feed on, and in a field that is not the last of the line (name and voice,
// each ended by "\",\"") nothing from the first "\",\"" on and no closing "\"," (with the separator
// it would end the field early). Every field the store takes in, from a file or a script, goes
// through it, so the file always writes back to the same records.
void AdvFavoriteKeepWritable(char* field, bool last);
// Removes every markup sequence (from "<" to the next ">") from TEXT in place.
void AdvFavoriteStripMarkup(char* text);
// Appends a record: the number used (a negative NUMBER takes the largest number + 1), or -1 when
// the store is full.
int32_t AdvFavAdd(int32_t number, const char* name, const char* voice, const char* text);
// Writes the live records to the file: 1 written, 0 when it cannot be written.
int AdvFavSave();
// Replaces the list by the file's records: their count, or -1 when the file cannot be read or is
// not a favourites file (the list then stays as it was).
int32_t AdvFavLoad();
