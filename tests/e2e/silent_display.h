// A display that takes connections and never answers, for the tests of
// the programs' waits on it.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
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

// A display whose server refuses each connection setup (so Xlib gives up at
// once) and keeps each connection until its client closes it, and which
// counts, for each connection, the others still open when it came.
// With answerAfterMs it answers only that long after the setup came.
class CountingDisplay {
 public:
  explicit CountingDisplay(int answerAfterMs = 0) : answerAfterMs_(answerAfterMs) {
    fd_ = ListenOnFreeDisplay(4600, 4700, &path_, &display_);
    if (fd_ >= 0 && pipe2(stop_, O_CLOEXEC) == 0) server_ = std::thread([this] { Serve(); });
  }
  ~CountingDisplay() {
    if (server_.joinable()) {
      (void)!write(stop_[1], "x", 1);
      server_.join();
    }
    for (int f : stop_)
      if (f >= 0) close(f);
    if (fd_ < 0) return;
    close(fd_);
    unlink(path_.c_str());
  }
  bool ok() const { return server_.joinable(); }
  const std::string& display() const { return display_; }
  // For each connection so far, in order, how many others were open as it came.
  std::vector<int> OpenAtEachConnection() const {
    std::lock_guard<std::mutex> lock(mu_);
    return openAt_;
  }
  int open() const {
    std::lock_guard<std::mutex> lock(mu_);
    return int(clients_.size());
  }

 private:
  struct Client {
    int fd;
    size_t got = 0;  // bytes of the setup read so far
    long long answerAt = 0;  // ms of the monotonic clock
    bool answered = false;
  };

  void Serve() {
    for (;;) {
      std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {fd_, POLLIN, 0}};
      {
        std::lock_guard<std::mutex> lock(mu_);
        for (const Client& c : clients_) fds.push_back({c.fd, short(c.got < 12 || c.answered ? POLLIN : 0), 0});
      }
      if (poll(fds.data(), fds.size(), 10) < 0) continue;
      if (fds[0].revents) break;
      std::lock_guard<std::mutex> lock(mu_);
      timespec ts{};
      clock_gettime(CLOCK_MONOTONIC, &ts);
      const long long now = ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
      for (size_t i = 0; i < clients_.size(); ++i) {
        Client& c = clients_[i];
        const pollfd* p = nullptr;
        for (size_t j = 2; j < fds.size(); ++j)
          if (fds[j].fd == c.fd) p = &fds[j];
        if (p && (p->revents & (POLLIN | POLLHUP | POLLERR))) {
          char buf[256];
          // The 12 bytes of the setup, then whatever else (its authorization).
          const ssize_t n = recv(c.fd, buf, c.got < 12 ? 12 - c.got : sizeof buf, 0);
          if (n <= 0) {
            close(c.fd);
            clients_.erase(clients_.begin() + long(i--));
            continue;
          }
          if (c.got < 12 && (c.got += size_t(n)) == 12) c.answerAt = now + answerAfterMs_;
        }
        if (c.got == 12 && !c.answered && now >= c.answerAt) {
          // Failed: the reason's length, protocol 11.0, the reason in 4-byte units.
          static const char refusal[16] = {0, 7, 11, 0, 0, 0, 2, 0, 'f', 'i', 'x', 't', 'u', 'r', 'e', 0};
          (void)!send(c.fd, refusal, sizeof refusal, MSG_NOSIGNAL);
          c.answered = true;
        }
      }
      // After the closes: a client that closed one and then made another
      // has both seen by the same wait.
      if (fds[1].revents & POLLIN) {
        if (int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); c >= 0) {
          openAt_.push_back(int(clients_.size()));
          clients_.push_back({c});
        }
      }
    }
    for (const Client& c : clients_) close(c.fd);
  }

  const int answerAfterMs_;
  int fd_ = -1;
  int stop_[2] = {-1, -1};
  std::string path_, display_;
  std::thread server_;
  mutable std::mutex mu_;
  std::vector<Client> clients_;
  std::vector<int> openAt_;
};

}  // namespace bwtest
