// The save folder, resolved at start-up: system.dat, config.dat, access.dat and the saves.
#pragma once
#include <string>

enum { ADV_PATH_SIZE = 260 };

// CP932, no trailing separator; empty until start-up has resolved it.
extern char AdvSaveFolderPath[ADV_PATH_SIZE];

// The identity the resolution needs (CP932).
struct AdvSaveFolderParams {
  std::string game_folder;  // plays the executable's folder
  std::string company1, company2, original_filename, product_name;
  bool download = false;    // the " -DL" edition
};

enum AdvSaveFolderKind { ADV_SAVE_BESIDE_GAME = 0, ADV_SAVE_DOCUMENTS = 1, ADV_SAVE_INSTALLER = 2 };

// The rules that choose the folder are CSaveFolder's (save/save_folder_rules.h).

// Creates every level of the folder (an absolute path); 1 when it exists afterwards. On failure
// the warning box is shown and 0 returned.
int AdvSaveFolderCreate(const char* path);

// True for the names of the system's own saved data: system.dat, config.dat, access.dat,
// continue.dat, save_tmp.dat, save_swap.dat, save_tmp-N.dat, saveNNN.dat, save-01.dat,
// histXXXXXXXX.dat, and the ".jpg" thumbnails of the slot and history files.
bool AdvSaveFolderIsSavedData(const std::string& name);

// Deletes the saved data of the save folder (only the files named above). 0 only when the folder
// cannot be listed.
int AdvSaveFolderClear();

// Mends what a run that died left in the save folder: a slot swap cut short is finished and the
// temporary files of unfinished writes are removed. Only while no other run writes there (the
// single-instance lock is held).
void AdvSaveFolderRecover();
