#include "platform/x_display.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "e2e/silent_display.h"

namespace {

// A TCP socket on 127.0.0.1 at the port of a display number nobody else
// uses; listening, it takes connections (the kernel's queue) and never
// answers; not listening, it refuses them.
class TcpDisplay {
 public:
  explicit TcpDisplay(bool listening) {
    for (int n = 4300; n < 4400 && fd_ < 0; ++n) {
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in in{};
      in.sin_family = AF_INET;
      in.sin_port = htons(uint16_t(6000 + n));
      in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0 && (!listening || listen(fd, 8) == 0)) {
        fd_ = fd;
        number_ = std::to_string(n);
      } else {
        close(fd);
      }
    }
  }
  ~TcpDisplay() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  const std::string& number() const { return number_; }

 private:
  int fd_ = -1;
  std::string number_;
};

// Runs the probe with standard input closed, so that its socket is fd 0.
plat::XAnswer ProbeWithoutStdin(const std::string& display, int timeoutMs) {
  const int saved = dup(0);
  close(0);
  const plat::XAnswer a = plat::ProbeXDisplay(display, timeoutMs);
  dup2(saved, 0);
  close(saved);
  return a;
}

const char* Name(plat::XAnswer a) {
  switch (a) {
    case plat::XAnswer::Answered: return "Answered";
    case plat::XAnswer::NoServer: return "NoServer";
    case plat::XAnswer::Silent: return "Silent";
    default: return "Unknown";
  }
}

// Each way of naming a display reaches the server it names, and a silent,
// answering or missing server is told apart.
TEST(XDisplayProbe, EachNameReachesItsServer) {
  TcpDisplay silent(true), refusing(false);
  bwtest::SilentDisplay answering(true);
  ASSERT_TRUE(silent.ok());
  ASSERT_TRUE(refusing.ok());
  ASSERT_TRUE(answering.ok());
  constexpr int kMs = 200;
  struct Row {
    std::string display;
    bool withoutStdin;
    plat::XAnswer want;
  };
  const Row rows[] = {
      {"tcp/localhost:" + silent.number(), false, plat::XAnswer::Silent},
      {"inet/127.0.0.1:" + silent.number() + ".0", false, plat::XAnswer::Silent},
      {"127.0.0.1:" + silent.number(), false, plat::XAnswer::Silent},
      {"127.0.0.1:" + silent.number(), true, plat::XAnswer::Silent},
      {"127.0.0.1:" + refusing.number(), false, plat::XAnswer::NoServer},
      {answering.display(), false, plat::XAnswer::Answered},
  };
  for (const Row& r : rows) {
    const plat::XAnswer got = r.withoutStdin ? ProbeWithoutStdin(r.display, kMs) : plat::ProbeXDisplay(r.display, kMs);
    EXPECT_STREQ(Name(got), Name(r.want)) << r.display << (r.withoutStdin ? " (no standard input)" : "");
  }
}

}  // namespace
