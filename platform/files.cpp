/*
 * Reads, writes and finds files for a caller whose asset names are CP932 while paths on disk are
 * UTF-8. Reads share one opener that accepts regular files alone, and the caller's buffer is
 * filled only once the whole file is in. Replacing writes go to a numbered temporary beside the
 * target, which is then renamed over it; a separate cleanup recognises such names and deletes
 * those whose process is gone. Asset names first become a normalised relative path, which is then
 * matched against the disk one folder at a time, ignoring case where the exact spelling fails.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/msgbox.h"
#include "platform/text.h"

namespace plat {

// Returns a descriptor the caller must close, or -1 with the reason in *why when why is given.
// ReadWhole compares against the exact text "not found", so changing that wording here would make
// missing files get reported.
int OpenFileForRead(const std::string& path, std::string* why) {
  auto fail = [&](const char* what) {
    if (why) *why = what;
    return -1;
  };
  // Without O_NONBLOCK a FIFO would hold the open until someone writes to it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return fail(errno == ENOENT || errno == ENOTDIR ? "not found" : std::strerror(errno));
  struct stat st;
  // The check is made on the open descriptor, not the path, so the file examined is the one that
  // will be read even if the name is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail("not a regular file");
  }
  // Non-blocking mode was wanted for the open alone; callers get a descriptor with ordinary
  // blocking reads.
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

namespace {

// The whole file; on a refusal other than a missing file *why says what
// was wrong.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& out, size_t maxSize, std::string* why) {
  why->clear();
  int fd = OpenFileForRead(path, why);
  if (fd < 0) {
    // A missing file is an ordinary outcome: the empty reason keeps both callers from logging it.
    if (*why == "not found") why->clear();
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  // The limit is tested before any memory is taken, so an oversized file costs no allocation. A
  // file of exactly maxSize bytes passes.
  if (uint64_t(st.st_size) > maxSize) {
    ::close(fd);
    *why = "larger than " + std::to_string(maxSize) + " bytes";
    return false;
  }
  std::vector<uint8_t> data;
  // An allocation failure must not leave this function as an exception, because the descriptor
  // would then stay open.
  try {
    data.resize(static_cast<size_t>(st.st_size));
  } catch (...) {
    ::close(fd);
    return false;
  }
  size_t got = 0;
  while (got < data.size()) {
    ssize_t r = ::read(fd, data.data() + got, data.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  // A read error, or a file that shrank after fstat, ends the loop short. Swapping only after this
  // test leaves out as it was on failure; an empty file succeeds with an empty buffer.
  if (got != data.size()) return false;
  out.swap(data);
  return true;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t maxSize) {
  std::string why;
  if (ReadWhole(path, out, maxSize, &why)) return true;
  if (!why.empty()) DebugOutput(Utf8ToCp932(path) + ": " + why + ", not read");
  return false;
}

// write may take fewer bytes than offered, so the loop goes on from done: after 4096 of 10000
// bytes, the next call offers the remaining 5904.
static bool WriteFd(int fd, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    ssize_t w = ::write(fd, p + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// Truncates the target in place, so a failure midway loses the old content and may leave a partial
// file. AtomicReplace is the one that keeps the old file until the new one is complete.
bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = WriteFd(fd, data, size);
  // Some file systems report a delayed write error at close, so its result counts as well.
  if (::close(fd) != 0) ok = false;
  return ok;
}

// Readers of path see either the old content or the new, not a mixture. The temporary lies in the
// same folder because rename cannot cross file systems.
bool AtomicReplace(const std::string& path, const void* data, size_t size) {
  static std::atomic<unsigned> counter{0};
  std::string tmp;
  int fd = -1;
  // A name already taken is a leftover of an earlier process that had our
  // pid: the next number is free.
  for (int tries = 0; fd < 0 && tries < 1000; ++tries) {
    // The counter is atomic and shared by all calls, so two threads saving the same path get
    // different temporaries. The name pattern must stay in step with what RemoveStaleTemporaries
    // parses.
    tmp = path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  // The data is flushed before the rename; otherwise a crash could leave the new name pointing at
  // content that had not reached the disk.
  bool ok = WriteFd(fd, data, size) && ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates each missing level in turn. For "/a//b" it makes "/a", skips the empty part and makes
// "/a/b". EEXIST is accepted even if a plain file has the name, so the closing IsDirectory
// decides.
bool CreateDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::string cur;
  size_t i = 0;
  if (path[0] == '/') {
    cur = "/";
    i = 1;
  }
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    if (j > i) {
      cur += path.substr(i, j - i);
      if (::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
      cur += '/';
    }
    i = j + 1;
  }
  return IsDirectory(path);
}

bool MakeDirectory(const std::string& path) {
  if (path.empty()) return false;
  return (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) && IsDirectory(path);
}

int RemoveStaleTemporaries(const std::string& folder) {
  std::vector<DirEntry> entries;
  if (!ListDirectory(folder, entries)) return 0;
  int removed = 0;
  for (const DirEntry& e : entries) {
    if (e.isDirectory) continue;
    // "<name>.tmp<pid>_<n>", the digits only.
    size_t tmp = e.name.rfind(".tmp");
    if (tmp == std::string::npos || tmp == 0) continue;
    std::string rest = e.name.substr(tmp + 4);
    size_t under = rest.find('_');
    // "save.dat.tmp123_4" leaves rest as "123_4" and under as 3. At most nine digits before the
    // underscore keep the number within the range of stol and pid_t.
    if (under == std::string::npos || under == 0 || under + 1 == rest.size() || under > 9) continue;
    if (rest.find_first_not_of("0123456789_") != std::string::npos || rest.find('_', under + 1) != std::string::npos)
      continue;
    // Signal 0 delivers nothing and merely tests whether the process exists. EPERM means it exists
    // under another user, so ESRCH alone allows the deletion.
    pid_t pid = static_cast<pid_t>(std::stol(rest.substr(0, under)));
    // A running writer's file stays: ours, or another process's still alive.
    if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    if (::unlink((folder + "/" + e.name).c_str()) == 0) ++removed;
  }
  return removed;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// An empty path means the current folder. out is replaced only on success, and the entries are
// sorted by name because readdir gives them in no particular order.
bool ListDirectory(const std::string& path, std::vector<DirEntry>& out) {
  DIR* d = ::opendir(path.empty() ? "." : path.c_str());
  if (!d) return false;
  std::vector<DirEntry> entries;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    DirEntry entry;
    entry.name = e->d_name;
    std::string full = (path.empty() ? std::string(".") : path) + "/" + entry.name;
    // IsDirectory follows symbolic links, so a link to a folder is listed as a folder.
    entry.isDirectory = IsDirectory(full);
    entries.push_back(std::move(entry));
  }
  ::closedir(d);
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  out = std::move(entries);
  return true;
}

std::string CurrentDirectory() {
  char buf[4096];
  if (!::getcwd(buf, sizeof buf)) return ".";
  return buf;
}

namespace {

// The user-dirs file is read at every lookup; what is wrong with it is news
// once, not at every save.
void ReportUserDirsOnce(const std::string& line) {
  static std::mutex mu;
  static std::string said;
  std::lock_guard<std::mutex> lock(mu);
  // An empty line is stored too: once the file reads without trouble, the same problem is reported
  // again if it returns.
  if (line == said) return;
  said = line;
  if (!line.empty()) DebugOutput(line);
}

// HOME without its trailing slashes ("/" stays "/"); empty, with *why, when
// it is no absolute path.
std::string HomeValue(std::string* why) {
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    *why = !home    ? std::string("HOME is not set")
           : !*home ? std::string("HOME is empty")
                    : "HOME is not an absolute path: " + Utf8ToCp932(home);
    return {};
  }
  std::string h = home;
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  return h;
}

// A path below home; rest is empty or starts with '/'.
std::string BelowHome(const std::string& home, std::string_view rest) {
  // A home of "/" is dropped before joining, giving "/Documents" rather than "//Documents".
  std::string p = (home == "/" ? std::string() : home) + std::string(rest);
  return p.empty() ? "/" : p;
}

}  // namespace

// Unlike DocumentsFolder, which settles for a path that may not exist yet, this requires the home
// folder to be there.
std::string HomeFolder(std::string* whyNone) {
  std::string why;
  std::string h = HomeValue(&why);
  if (!h.empty() && !IsDirectory(h))
    why = FileExists(h) ? "HOME names no folder: " + Utf8ToCp932(h)
                        : "HOME names a folder that does not exist: " + Utf8ToCp932(h);
  if (!why.empty()) {
    if (whyNone) *whyNone = why;
    return {};
  }
  return h;
}

// Takes the first usable XDG_DOCUMENTS_DIR entry of user-dirs.dirs, else "Documents" below home.
// An absolute entry works even without HOME; whyNone is filled only when neither source gives a
// path.
std::string DocumentsFolder(std::string* whyNone) {
  // Without a home there is no documents folder: never one below the
  // current folder.
  std::string whyNoHome;
  const std::string h = HomeValue(&whyNoHome);
  const char* xdgConfig = std::getenv("XDG_CONFIG_HOME");
  std::string cfg = xdgConfig && xdgConfig[0] == '/' ? std::string(xdgConfig) : h.empty() ? "" : BelowHome(h, "/.config");
  std::vector<uint8_t> data;
  std::string why;
  // The file is small; anything larger is not it.
  bool read = !cfg.empty() && ReadWhole(cfg + "/user-dirs.dirs", data, 1 << 20, &why);
  ReportUserDirsOnce(why.empty() ? std::string() : Utf8ToCp932(cfg + "/user-dirs.dirs") + ": " + why + ", not read");
  if (read) {
    std::string text(data.begin(), data.end());
    size_t pos = 0;
    while (pos < text.size()) {
      size_t eol = text.find('\n', pos);
      if (eol == std::string::npos) eol = text.size();
      std::string line = text.substr(pos, eol - pos);
      pos = eol + 1;
      const std::string key = "XDG_DOCUMENTS_DIR=";
      size_t k = line.find_first_not_of(" \t");
      if (k == std::string::npos || line.compare(k, key.size(), key) != 0) continue;
      std::string v = line.substr(k + key.size());
      if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
      if (v.rfind("$HOME", 0) == 0) {
        if (h.empty()) continue;
        // With a home of "/home/u", "$HOME/Docs" loses its first five characters and becomes
        // "/home/u/Docs".
        v = BelowHome(h, std::string_view(v).substr(5));
      }
      while (v.size() > 1 && v.back() == '/') v.pop_back();
      // A documents folder equal to $HOME means "not set" for xdg-user-dirs.
      if (!v.empty() && v[0] == '/' && v != h) return v;
    }
  }
  if (h.empty() && whyNone) *whyNone = whyNoHome;
  return h.empty() ? std::string() : BelowHome(h, "/Documents");
}

// Turns "data\.\bgm\\a.ogg" into "data/bgm/a.ogg". Absolute names, drive letters and any ".." part
// give an empty string, which the resolvers treat as not found.
std::string AssetNameToRelative(std::string_view cp932Name) {
  // Convert first: a CP932 trail byte can be 0x5C.
  std::string s = Cp932ToUtf8(cp932Name);
  std::replace(s.begin(), s.end(), '\\', '/');
  if (s.empty() || s[0] == '/') return {};
  if (s.size() >= 2 && s[1] == ':') return {};  // drive letter
  std::string out;
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find('/', i);
    if (j == std::string::npos) j = s.size();
    std::string part = s.substr(i, j - i);
    if (part == "..") return {};
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    i = j + 1;
  }
  return out;
}

// Each part must exist as the wanted kind: a folder for all but the last, which lastIsFolder
// decides. Returns the path as spelled on disk, or empty when a part has no match.
std::string MatchPathNoCase(const std::string& base, std::string_view rel, bool lastIsFolder) {
  auto join = [](const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
  };
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= rel.size()) {
    size_t j = rel.find('/', i);
    if (j == std::string_view::npos) j = rel.size();
    std::string part(rel.substr(i, j - i));
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    i = j + 1;
  }
  std::string cur = base.empty() ? "." : base;
  if (parts.empty()) return lastIsFolder && IsDirectory(cur) ? cur : std::string();
  for (size_t n = 0; n < parts.size(); ++n) {
    const bool wantFolder = n + 1 < parts.size() || lastIsFolder;
    std::string next = join(cur, parts[n]);
    // The exact spelling is tried first, which spares listing the folder. A name of the wrong kind
    // also goes to the search, since another spelling may be the right kind.
    if (!FileExists(next) || IsDirectory(next) != wantFolder) {
      std::vector<DirEntry> entries;
      if (!ListDirectory(cur, entries)) return {};
      // The sorted listing makes the pick repeatable: if "DATA" and "Data" both exist, "data"
      // finds "DATA".
      auto it = std::find_if(entries.begin(), entries.end(), [&](const DirEntry& e) {
        return e.isDirectory == wantFolder && strcasecmp(e.name.c_str(), parts[n].c_str()) == 0;
      });
      if (it == entries.end()) return {};
      next = join(cur, it->name);
    }
    cur = std::move(next);
  }
  return cur;
}

std::string ResolveAssetPath(std::string_view cp932Name, const std::string& base) {
  std::string rel = AssetNameToRelative(cp932Name);
  if (rel.empty()) return {};
  return MatchPathNoCase(base, rel, false);
}

std::string ResolveAssetFolder(std::string_view cp932Name, const std::string& base) {
  std::string rel = AssetNameToRelative(cp932Name);
  if (rel.empty()) return {};
  return MatchPathNoCase(base, rel, true);
}

}  // namespace plat
