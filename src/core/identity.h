// The game's identity and edition: the start-up globals read from the version block, the
// System.ini overrides and the edition tokens of the Comments string.
#pragma once
#include <cstdint>
#include <string>

#include "core/version_block.h"

enum { ADV_NAME_SIZE = 260 };

extern uint8_t AdvFixedWindowMode;      // "-DISWND"
extern uint8_t AdvAllowSecondInstance;  // "-BOOT2SKIP"
extern uint8_t AdvMovieSkip;            // the command-line switch "/MOVIESKIP"
extern int32_t AdvExeRunMode;           // 0 normal, 1 " -DL", 3 "-DISWND"
extern int32_t AdvScreenSizeIndex;      // row of the screen-size table
extern int32_t AdvStartScreenWidth;     // the chosen row's width and height
extern int32_t AdvStartScreenHeight;
extern int32_t AdvStartFlag;            // 1 once the platform is about to start
extern char AdvCompanyName1[ADV_NAME_SIZE];
extern char AdvCompanyName2[ADV_NAME_SIZE];
extern char AdvProductName[ADV_NAME_SIZE];
extern char AdvOriginalFilename[ADV_NAME_SIZE];

// One row of the screen-size table: window and render sizes.
struct AdvScreenSizeRow {
  int32_t width, height, render_width, render_height;
};
// The row for an index; an index outside the table gives 1280 x 720.
AdvScreenSizeRow AdvScreenSizeRowOf(int index);

// What the edition tokens of the Comments string select (all tokens are case-sensitive
// substrings).
struct AdvEdition {
  int screen_row = 0;
  int ruby_spacing = 1;
  int pos_slot_21 = 1;
  int exe_run_mode = 0;
  bool download = false;
  bool allow_second_instance = false;
  bool fixed_window = false;
};
AdvEdition AdvEditionFromComments(const std::string& comments);

// The text without leading and trailing spaces, "\n", "\r", "\t", "\f" and "\v".
std::string AdvTrimCopy(const std::string& text);

// Where the version strings came from: a Windows executable of the game folder (its file name)
// or version.ini. The error of the first executable that had no usable block is kept for the box.
struct AdvIdentitySource {
  AdvVersionStrings strings;
  std::string executable;  // CP932 file name of the executable read; empty for version.ini
};
AdvVersionError AdvReadVersionStrings(const std::string& game_folder, AdvIdentitySource* out);

// Zeroes the start-up block, reads the identity and the edition, resolves and creates the save
// folder. 0 = stop (a box has been shown).
int AdvReadIdentity();
// The "initialize" section of System.ini: PRODUCT_NAME and COMPANY_NAME replace the version
// block's names; the original file name becomes the executable's when one was read.
void AdvReadProductIni(const std::string& executable);
// The save folder from the identity (see save/save_folder.h); shows the notice of a moved folder.
void AdvResolveSaveFolder(const std::string& game_folder, bool download);
