/*
 * Finds out, within a time limit, whether an X server answers at a display name, so that a caller
 * need not start a connection that could wait without end. The name becomes a local socket path or
 * a host and port; addresses are tried in turn without blocking until one gives something other
 * than a refusal. One deadline covers all the connects and waits, and an answered connection
 * passes to the caller's hold.
 */
#include "platform/x_display.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/clock.h"

namespace plat {
namespace {

// Never negative, since poll takes a negative timeout as no limit.
int Remaining(int64_t deadline) {
  int64_t left = deadline - RealTimeMs();
  return left > 0 ? int(left) : 0;
}

// Waits for events on fd until the deadline; its revents, 0 on time out.
short WaitFor(int fd, short events, int64_t deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int r = ::poll(&p, 1, Remaining(deadline));
    if (r > 0) return p.revents;
    if (r == 0) return 0;
    // A signal restarts the wait with the time that is left. Other failures give POLLERR, which
    // callers must not mistake for a time out.
    if (errno != EINTR) return POLLERR;
  }
}

enum class Connect { Done, Refused, TimedOut };

Connect ConnectBy(int fd, const sockaddr* addr, socklen_t len, int64_t deadline) {
  int r;
  // A local server whose queue of connections is full takes none for now.
  while ((r = ::connect(fd, addr, len)) != 0 && errno == EAGAIN) {
    if (Remaining(deadline) == 0) return Connect::TimedOut;
    ::usleep(20000);
  }
  if (r == 0) return Connect::Done;
  // An interrupted connect goes on in the background, like EINPROGRESS, so both are waited for and
  // not started again.
  if (errno != EINPROGRESS && errno != EINTR) return Connect::Refused;
  short ev = WaitFor(fd, POLLOUT, deadline);
  if (ev == 0) return Connect::TimedOut;
  int err = 0;
  socklen_t el = sizeof err;
  // The socket turns writable whether the connect worked or failed; SO_ERROR tells which.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &el) != 0 || err != 0) return Connect::Refused;
  return Connect::Done;
}

// The setup request of protocol 11.0, least significant byte first, with no
// authorization: any server answers it, if only with a refusal.
XAnswer Ask(int fd, int64_t deadline) {
  const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  size_t sent = 0;
  while (sent < sizeof setup) {
    ssize_t n = ::send(fd, setup + sent, sizeof setup - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += size_t(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (WaitFor(fd, POLLOUT, deadline) == 0) return XAnswer::Silent;
    } else {
      return XAnswer::Answered;  // closed on us: an answer, Xlib will not wait
    }
  }
  if (WaitFor(fd, POLLIN, deadline) == 0) return XAnswer::Silent;
  return XAnswer::Answered;  // a byte, or the end of the connection
}

// An answered connection is left open in *kept.
XAnswer ProbeAddress(const sockaddr* addr, socklen_t len, int64_t deadline, int* kept) {
  int fd = ::socket(addr->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return XAnswer::Unknown;
  XAnswer a;
  switch (ConnectBy(fd, addr, len, deadline)) {
    case Connect::Done:
      a = Ask(fd, deadline);
      break;
    case Connect::Refused:
      a = XAnswer::NoServer;
      break;
    default:
      a = XAnswer::Silent;
      break;
  }
  // Only an answered connection outlives this call; otherwise *kept is untouched, so it has to
  // start at -1.
  if (a == XAnswer::Answered)
    *kept = fd;
  else
    ::close(fd);
  return a;
}

XAnswer ProbeUnix(const std::string& path, bool abstract, int64_t deadline, int* kept) {
  sockaddr_un un{};
  un.sun_family = AF_UNIX;
  const size_t at = abstract ? 1 : 0;  // an abstract name starts with a zero byte
  if (path.size() + at >= sizeof un.sun_path) return XAnswer::Unknown;
  std::memcpy(un.sun_path + at, path.data(), path.size());
  // Every byte of an abstract name counts, so its length takes no closing zero, while a file path
  // includes one. For /tmp/.X11-unix/X0, 17 characters, both come to 2 + 18 = 20 bytes.
  socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + at + path.size() + (abstract ? 0 : 1));
  return ProbeAddress(reinterpret_cast<const sockaddr*>(&un), len, deadline, kept);
}

XAnswer Probe(const std::string& display, int timeoutMs, int* kept) {
  // [protocol/][host]:number[.screen]
  const size_t colon = display.rfind(':');
  if (colon == std::string::npos) return XAnswer::Unknown;
  // "localhost:10.0" gives number 10 with the screen dropped, host localhost and, below, port
  // 6010.
  std::string number = display.substr(colon + 1);
  number = number.substr(0, number.find('.'));
  // Five digits at most keep std::stoi below within an int.
  if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos)
    return XAnswer::Unknown;
  std::string host = display.substr(0, colon), protocol;
  if (size_t slash = host.find('/'); slash != std::string::npos) {
    protocol = host.substr(0, slash);
    host = host.substr(slash + 1);
  }
  if (host.find(':') != std::string::npos) return XAnswer::Unknown;  // DECnet, IPv6
  const int64_t deadline = RealTimeMs() + timeoutMs;
  if (host.empty() || host == "unix" || protocol == "unix") {
    if (!protocol.empty() && protocol != "unix") return XAnswer::Unknown;
    // Xlib's order: the abstract socket, then the one in the file system.
    const std::string path = "/tmp/.X11-unix/X" + number;
    XAnswer a = ProbeUnix(path, true, deadline, kept);
    // Only a refusal moves on to the second socket; after silence the deadline is already used up.
    if (a == XAnswer::NoServer) a = ProbeUnix(path, false, deadline, kept);
    return a;
  }
  if (!protocol.empty() && protocol != "tcp" && protocol != "inet" && protocol != "inet6") return XAnswer::Unknown;
  addrinfo hints{}, *list = nullptr;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_family = protocol == "inet" ? AF_INET : protocol == "inet6" ? AF_INET6 : AF_UNSPEC;
  const std::string port = std::to_string(6000 + std::stoi(number));
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0 || !list) return XAnswer::Unknown;
  XAnswer a = XAnswer::NoServer;
  for (addrinfo* ai = list; ai && a == XAnswer::NoServer; ai = ai->ai_next)
    a = ProbeAddress(ai->ai_addr, ai->ai_addrlen, deadline, kept);
  ::freeaddrinfo(list);
  return a;
}

}  // namespace

void XDisplayHold::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

XAnswer ProbeXDisplay(const std::string& display, int timeoutMs, XDisplayHold* hold) {
  int kept = -1;
  const XAnswer a = Probe(display, timeoutMs, &kept);
  // The old descriptor is closed first, and a probe without an answer leaves the hold empty at -1.
  if (hold) {
    hold->Release();
    hold->fd_ = kept;
  } else if (kept >= 0) {
    ::close(kept);
  }
  return a;
}

}  // namespace plat
