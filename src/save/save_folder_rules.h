// The rules that choose the save folder: "save" beside the game, the folder an installer named in
// its INI file, or, for a game on a read-only file system or under a system folder, a folder under
// the user's data folder. Linux meanings: Documents = $XDG_DATA_HOME, Application Data =
// $XDG_CONFIG_HOME, common application data /etc, system folders /usr, /opt and /etc, a disc = a
// read-only file system or a game folder this user cannot create the save folder (or files in it)
// in (see os/folders.h).
#pragma once
#include <string>

#include "save/save_folder.h"

// What the rules look at; the default reads the real system, tests give a fake set of folders.
class CSaveFolderEnv {
 public:
  virtual ~CSaveFolderEnv() = default;
  // SHGetSpecialFolderPath by CSIDL (os/folders.h numbers); false when the folder is unknown.
  virtual bool SpecialFolder(int csidl, std::string* path) const;
  // True for an existing entry that is not a folder.
  virtual bool IsFile(const std::string& path) const;
  // [INSTALL] SaveFold of an INI file ("" when absent).
  virtual std::string IniSaveFolder(const std::string& ini) const;
  // The drive type of a folder (os/folders.h values).
  virtual int DriveType(const std::string& folder) const;
  virtual bool UnderSystemFolder(const std::string& folder) const;
  virtual bool IsFolder(const std::string& path) const;
  // True when this user can create a file in the folder (os can_create_file_in).
  virtual bool CanCreateFileIn(const std::string& folder) const;

  static const CSaveFolderEnv& System();
};

enum { ADV_SAVE_FOLDER_MAX = 260 };  // a resolved path must be shorter

class CSaveFolder {
 public:
  // Copies the params and resolves at once.
  explicit CSaveFolder(const AdvSaveFolderParams& params,
                       const CSaveFolderEnv& env = CSaveFolderEnv::System());
  virtual ~CSaveFolder() = default;

  // The rules, in order; the path is "" when the result would be unusable (260 characters or
  // more, a relative installer path, or an installer path with ".." levels).
  void Resolve();
  // Moves the saves under the user's data folder: 1 when it was found (path set, kind 1).
  int UseDocumentsFolder();

  const std::string& Path() const { return path_; }
  int DriveType() const { return drive_type_; }
  int Kind() const { return kind_; }
  const AdvSaveFolderParams& Params() const { return params_; }

 private:
  bool FromInstallerIni();
  bool SaveFolderWritable() const;
  void Finish();

  AdvSaveFolderParams params_;
  const CSaveFolderEnv& env_;
  std::string path_;
  int drive_type_ = -1;
  int kind_ = ADV_SAVE_BESIDE_GAME;
};

// A name from the version block made into one folder level: separators, ":" and names of dots
// become "_" so that it can neither add levels nor leave its parent. Shift-JIS trail bytes stay.
std::string AdvSaveFolderLevel(const std::string& name);

// The creation rule: an absolute path shorter than 260 characters without "." or ".." levels.
bool AdvSaveFolderPathUsable(const std::string& path);

// The notice shown before the folder is created elsewhere: its title (UTF-8) or "" for none.
std::string AdvSaveFolderNotice(const CSaveFolder& folder, bool exists_as_directory);
