// A display that takes connections and never answers, for the tests of
// the programs' waits on it.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace bwtest {

inline std::string UnixSocketsText() {
  std::ifstream in("/proc/net/unix");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// True when no server has display number n's socket or lock.
inline bool DisplaySocketFree(int n) {
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
  return access(path.c_str(), F_OK) != 0 && access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) != 0 &&
         UnixSocketsText().find("@" + path + "\n") == std::string::npos;
}

// Listens on the socket of the first free display number in [from, to):
// the listening fd (-1 when none), with its socket path and display name.
inline int ListenOnFreeDisplay(int from, int to, std::string* path, std::string* display) {
  for (int n = from; n < to; ++n) {
    if (!DisplaySocketFree(n)) continue;
    const std::string p = "/tmp/.X11-unix/X" + std::to_string(n);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un un{};
    un.sun_family = AF_UNIX;
    std::snprintf(un.sun_path, sizeof un.sun_path, "%s", p.c_str());
    mkdir("/tmp/.X11-unix", 01777);
    if (bind(fd, reinterpret_cast<sockaddr*>(&un), sizeof un) == 0 && listen(fd, 8) == 0) {
      *path = p;
      *display = ":" + std::to_string(n);
      return fd;
    }
    close(fd);
  }
  return -1;
}

// A display that takes the connection and never answers (a hung server, a
// dead forwarded channel): a socket of this test's in /tmp/.X11-unix, on a
// display number nobody serves. It keeps every connection open. With
// answerFirst it answers the first connection with a byte, as a server that
// hangs just after would.
class SilentDisplay {
 public:
  explicit SilentDisplay(bool answerFirst) {
    fd_ = ListenOnFreeDisplay(4400, 4500, &path_, &display_);
    if (fd_ >= 0) accepter_ = std::thread([this, answerFirst] {
        for (int c; (c = accept(fd_, nullptr, nullptr)) >= 0;) {
          kept_.push_back(c);
          if (answerFirst && kept_.size() == 1) {
            char setup[12];
            if (recv(c, setup, sizeof setup, MSG_WAITALL) == ssize_t(sizeof setup)) (void)!send(c, "\0", 1, MSG_NOSIGNAL);
          }
          connections_.fetch_add(1);
        }
      });
  }
  ~SilentDisplay() {
    if (fd_ < 0) return;
    shutdown(fd_, SHUT_RDWR);
    accepter_.join();
    close(fd_);
    for (int c : kept_) close(c);
    unlink(path_.c_str());
  }
  bool ok() const { return fd_ >= 0; }
  const std::string& display() const { return display_; }
  int connections() const { return connections_.load(); }

 private:
  int fd_ = -1;
  std::string path_, display_;
  std::thread accepter_;
  std::vector<int> kept_;
  std::atomic<int> connections_{0};
};

}  // namespace bwtest
