// A small game folder for runs of advrun as a child process, and the run itself (no shell).
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace startup_test {

struct GameSpec {
  std::string company = "Test Maker/Label";
  std::string product = "StartupTest";
  std::string original = "game.exe";
  std::string comments = "Test";
  unsigned stamp = 100;
  bool version_ini = true;
  bool script = true;
};

class GameRun {
 public:
  explicit GameRun(const GameSpec& spec = GameSpec(), const std::string& folder_name = "game");
  const std::string& game() const { return game_; }
  std::string save() const { return game_ + "/save"; }
  // The environment's own folders (XDG runtime, config and data homes) of this test.
  const std::string& home() const { return home_; }

  void WriteScript(unsigned stamp) const;
  void WriteVersionIni(const GameSpec& spec) const;

  // Runs advrun headless on the game for `frames` frames with the extra arguments; what it wrote
  // on stdout and stderr is kept in terminal(), that and its --log file in output(). Returns the
  // exit code (-1 when it did not exit).
  // With folder_first the game folder comes before the extra arguments, as in "advrun GAME /DX".
  int Run(const std::vector<std::string>& extra = {}, int frames = 5, bool folder_first = false);
  // Starts advrun without waiting; Wait() gives its exit code, Stop() ends it.
  pid_t Start(const std::vector<std::string>& extra, int frames, const std::string& output_file,
              bool folder_first = false);
  const std::string& output() const { return output_; }
  const std::string& terminal() const { return terminal_; }

 private:
  std::vector<std::string> Arguments(const std::vector<std::string>& extra, int frames,
                                     bool folder_first) const;
  advtest::TempFolder root_folder_;
  std::string root_, game_, home_, output_, terminal_;
};

int WaitFor(pid_t pid);
// True once `path` exists (polls briefly; gives up after a generous while).
bool AppearsSoon(const std::string& path);

}  // namespace startup_test
