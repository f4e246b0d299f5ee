// The save folder, resolved at start-up: system.dat, config.dat, access.dat and the saves.
#pragma once

enum { ADV_PATH_SIZE = 260 };

// CP932, no trailing separator; empty until start-up has resolved it.
extern char AdvSaveFolderPath[ADV_PATH_SIZE];
