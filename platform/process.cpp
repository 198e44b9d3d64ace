/*
 * Starts child programs and collects their ends through a replaceable service: the free functions
 * forward to whichever ProcessService is installed, the real one by default. The real service
 * launches with posix_spawn and learns of an end from waitpid with WNOHANG, so polling does not
 * block. A program started beside the executable is polled by its caller with the returned pid,
 * while folder openers are kept in a list under a mutex and reaped on later calls. The fake starts
 * nothing and answers from its public fields.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <mutex>

extern char** environ;

namespace plat {
namespace {

bool Spawn(const std::string& path, const std::vector<std::string>& args, bool searchPath, bool quiet,
           pid_t* out) {
  // argv needs writable, null-terminated strings. Pointers are taken only from the finished copy,
  // which must stay alive and unchanged until the spawn call returns.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& s : copy) argv.push_back(s.data());
  argv.push_back(nullptr);
  // The child inherits nothing but the standard streams; a quiet one not
  // even those.
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  int rc = searchPath ? posix_spawnp(&pid, path.c_str(), &actions, nullptr, argv.data(), environ)
                      : posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  if (out) *out = pid;
  return true;
}

class RealProcessService final : public ProcessService {
 public:
  bool StartBeside(const std::string& name, int* id) override {
    if (!IsPlainProgramName(name)) return false;
    std::string folder = ExecutableFolder();
    if (folder.empty()) return false;
    std::string path = folder + "/" + name;
    if (access(path.c_str(), X_OK) != 0) return false;
    pid_t pid = -1;
    if (!Spawn(path, {path}, false, false, &pid)) return false;
    if (id) *id = static_cast<int>(pid);
    return true;
  }

  bool PollEnded(int id, int* exitCode) override {
    int status = 0;
    // Finding the child ended also reaps it, so its exit code can be read once: a later poll of
    // the same id normally makes waitpid fail and reports -1.
    pid_t r = waitpid(static_cast<pid_t>(id), &status, WNOHANG);
    if (r == 0) return false;
    if (exitCode) {
      if (r < 0) *exitCode = -1;
      else if (WIFEXITED(status)) *exitCode = WEXITSTATUS(status);
      else *exitCode = 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    return true;
  }

  bool OpenFolder(const std::string& path) override {
    if (path.empty()) return false;
    pid_t pid = -1;
    // "--" is not understood by xdg-open; a leading '-' is made harmless.
    std::string arg = path[0] == '-' ? "./" + path : path;
    // What xdg-open says while it looks for a file manager is not ours to
    // print: its end says whether one took the folder.
    if (!Spawn("xdg-open", {"xdg-open", arg}, true, true, &pid)) return false;
    std::lock_guard<std::mutex> lock(mu_);
    // Reaping here keeps zombies from piling up between ReapOpeners calls. The count is dropped,
    // so ReapOpeners may hand over more failed folders than it returns.
    Collect();
    openers_.push_back({pid, path});
    return true;
  }

  int ReapOpeners(std::vector<std::string>* failed) override {
    std::lock_guard<std::mutex> lock(mu_);
    int reaped = Collect();
    if (failed) failed->insert(failed->end(), failed_.begin(), failed_.end());
    failed_.clear();
    return reaped;
  }

 private:
  struct Opener {
    pid_t pid;
    std::string folder;
  };

  // Under mu_. The failures wait in failed_ for the next ReapOpeners.
  int Collect() {
    int reaped = 0;
    // The index moves only past a child still running; an erase shifts the next entry into place
    // i. An opener killed by a signal counts as failed, but one waitpid cannot find is dropped
    // uncounted.
    for (size_t i = 0; i < openers_.size();) {
      int status = 0;
      pid_t r = waitpid(openers_[i].pid, &status, WNOHANG);
      if (r == 0) {
        ++i;
        continue;
      }
      if (r > 0) {
        ++reaped;
        if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) failed_.push_back(openers_[i].folder);
      }
      openers_.erase(openers_.begin() + long(i));  // ended, or not ours to wait for
    }
    return reaped;
  }

  std::mutex mu_;
  std::vector<Opener> openers_;
  std::vector<std::string> failed_;
};

RealProcessService g_real;
std::atomic<ProcessService*> g_service{&g_real};

}  // namespace

// The service is not owned: it must outlive every call made through it.
void SetProcessService(ProcessService* service) { g_service.store(service ? service : &g_real); }
ProcessService* GetProcessService() { return g_service.load(); }

bool StartProgramBeside(const std::string& name, int* id) { return GetProcessService()->StartBeside(name, id); }
bool PollProcessEnded(int id, int* exitCode) { return GetProcessService()->PollEnded(id, exitCode); }
bool OpenFolderInShell(const std::string& path) { return GetProcessService()->OpenFolder(path); }
int ReapFolderOpeners(std::vector<std::string>* failed) { return GetProcessService()->ReapOpeners(failed); }

std::string ExecutableFolder() {
  char buf[PATH_MAX];
  // readlink adds no terminator, so the length is passed on. "/opt/game/run" gives "/opt/game",
  // and "/run" gives "/".
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string exe(buf, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : exe.substr(0, slash);
}

// An embedded null is refused because c_str() would end there and name another file.
bool IsPlainProgramName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\0') == std::string::npos &&
         name != "." && name.find("..") == std::string::npos;
}

bool FakeProcessService::StartBeside(const std::string& name, int* id) {
  // Refused names are recorded too, and the id is the count so far: a success after one refusal
  // gets 2.
  started.push_back(name);
  if (!startResult || !IsPlainProgramName(name)) return false;
  if (id) *id = static_cast<int>(started.size());
  return true;
}
bool FakeProcessService::PollEnded(int id, int* code) {
  if (running) return false;
  if (code) *code = exitCode;
  return true;
}
bool FakeProcessService::OpenFolder(const std::string& path) {
  opened.push_back(path);
  if (openResult && openerFails) failing_.push_back(path);
  return openResult;
}
int FakeProcessService::ReapOpeners(std::vector<std::string>* failed) {
  int n = int(failing_.size());
  if (failed) failed->insert(failed->end(), failing_.begin(), failing_.end());
  failing_.clear();
  return n;
}

}  // namespace plat
