#include "save/save_folder.h"

char AdvSaveFolderPath[ADV_PATH_SIZE];
