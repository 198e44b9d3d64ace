// Starting a program that ships beside the running one, polling its end, and
// opening a folder in the desktop's file manager. Programs are started by
// argv with posix_spawn, never through a shell. Tests install a fake.
#pragma once
#include <string>
#include <vector>

namespace plat {

class ProcessService {
 public:
  // Starts the program `name` from the running executable's folder with no
  // arguments, the caller's environment and current folder. A name holding
  // '/' or ".." is refused. *id (when given) names the child for PollProcess;
  // the real service's is the child's process id.
  virtual bool StartBeside(const std::string& name, int* id) = 0;
  // True once the child has ended (its exit code in *exitCode); false while
  // it runs. An unknown id counts as ended with -1.
  virtual bool PollEnded(int id, int* exitCode) = 0;
  // Opens the folder in the file manager (xdg-open, its output discarded);
  // false when the opener could not be started.
  virtual bool OpenFolder(const std::string& path) = 0;
  // Collects the file-manager openers that have ended, so none is left a
  // zombie; returns how many. Never waits. The folders of those that ended
  // with a failure (no file manager took the folder) are added to *failed
  // when given.
  virtual int ReapOpeners(std::vector<std::string>* failed) = 0;

 protected:
  ~ProcessService() = default;
};

// nullptr restores the real service.
void SetProcessService(ProcessService* service);
ProcessService* GetProcessService();

bool StartProgramBeside(const std::string& name, int* id = nullptr);
bool PollProcessEnded(int id, int* exitCode);
bool OpenFolderInShell(const std::string& path);
int ReapFolderOpeners(std::vector<std::string>* failed = nullptr);

// The folder of the running executable, without a trailing slash.
std::string ExecutableFolder();
// A program name that stays in its folder: not empty, no '/', no "..", not ".".
bool IsPlainProgramName(const std::string& name);

// Records the calls; starts fail or succeed as told.
class FakeProcessService final : public ProcessService {
 public:
  bool StartBeside(const std::string& name, int* id) override;
  bool PollEnded(int id, int* exitCode) override;
  bool OpenFolder(const std::string& path) override;
  // The folders opened while openerFails was set, once each.
  int ReapOpeners(std::vector<std::string>* failed) override;

  std::vector<std::string> started;  // names
  std::vector<std::string> opened;   // folders
  bool startResult = true;
  bool openResult = true;
  bool openerFails = false;  // the opener starts, then ends with a failure
  bool running = true;  // PollEnded answers false while set
  int exitCode = 0;

 private:
  std::vector<std::string> failing_;
};

}  // namespace plat
