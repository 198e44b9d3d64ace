#include "platform/x_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "e2e/silent_display.h"
#include "support/proc.h"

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
  bwtest::SilentDisplay answering(true), localSilent(false);
  bwtest::CountingDisplay answeringAll;
  ASSERT_TRUE(silent.ok());
  ASSERT_TRUE(refusing.ok());
  ASSERT_TRUE(answering.ok());
  ASSERT_TRUE(localSilent.ok());
  ASSERT_TRUE(answeringAll.ok());
  std::string nobody;  // a local display number nobody serves
  for (int n = 4700; n < 4800 && nobody.empty(); ++n)
    if (bwtest::DisplaySocketFree(n)) nobody = std::to_string(n);
  ASSERT_FALSE(nobody.empty());
  const std::string answeringNumber = answeringAll.display().substr(1), silentNumber = localSilent.display().substr(1);
  // A silent server is told by the probe's limit running out, however
  // short; an answer or a refusal comes before any limit.
  constexpr int kSilentMs = 200;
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
      // The local display under the names Xlib also reads as local.
      {"unix:" + answeringNumber, false, plat::XAnswer::Answered},
      {"unix/:" + answeringNumber + ".0", false, plat::XAnswer::Answered},
      {"unix:" + silentNumber, false, plat::XAnswer::Silent},
      {"unix/:" + silentNumber, false, plat::XAnswer::Silent},
      {localSilent.display(), false, plat::XAnswer::Silent},
      {"unix:" + nobody, false, plat::XAnswer::NoServer},
      {"unix/:" + nobody, false, plat::XAnswer::NoServer},
      {":" + nobody, false, plat::XAnswer::NoServer},
  };
  for (const Row& r : rows) {
    const int ms = r.want == plat::XAnswer::Silent ? kSilentMs : bwtest::kHangMs;
    const plat::XAnswer got = r.withoutStdin ? ProbeWithoutStdin(r.display, ms) : plat::ProbeXDisplay(r.display, ms);
    ASSERT_STREQ(Name(got), Name(r.want)) << r.display << (r.withoutStdin ? " (no standard input)" : "");
  }
}

// A display that answers after a while, but within the programs' limit,
// is answered.
TEST(XDisplayProbe, ASlowAnswerWithinTheLimitIsAnAnswer) {
  bwtest::CountingDisplay slow(1500);
  ASSERT_TRUE(slow.ok());
  EXPECT_STREQ(Name(plat::ProbeXDisplay(slow.display(), plat::kDisplayAnswerMs)), "Answered");
}

bool WaitForOpen(const bwtest::CountingDisplay& display, int open) {
  for (long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end && display.open() != open;)
    bwtest::SleepMs(5);
  return display.open() == open;
}

// An answered connection is held, close-on-exec, until released, so that
// the server keeps a client; without a hold, or unanswered, it is closed.
TEST(XDisplayProbe, AnAnsweredConnectionIsHeldUntilReleased) {
  bwtest::CountingDisplay answering;
  bwtest::SilentDisplay silent(false);
  ASSERT_TRUE(answering.ok());
  ASSERT_TRUE(silent.ok());
  {
    plat::XDisplayHold hold;
    ASSERT_EQ(plat::ProbeXDisplay(answering.display(), plat::kDisplayAnswerMs, &hold), plat::XAnswer::Answered);
    ASSERT_GE(hold.fd(), 0);
    EXPECT_TRUE(fcntl(hold.fd(), F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(WaitForOpen(answering, 1));
    // A second probe into the same hold lets the first go.
    ASSERT_EQ(plat::ProbeXDisplay(answering.display(), plat::kDisplayAnswerMs, &hold), plat::XAnswer::Answered);
    EXPECT_TRUE(WaitForOpen(answering, 1));
    hold.Release();
    EXPECT_EQ(hold.fd(), -1);
    EXPECT_TRUE(WaitForOpen(answering, 0));
    ASSERT_EQ(plat::ProbeXDisplay(answering.display(), plat::kDisplayAnswerMs, &hold), plat::XAnswer::Answered);
    EXPECT_TRUE(WaitForOpen(answering, 1));
  }
  EXPECT_TRUE(WaitForOpen(answering, 0)) << "the hold's end closes it";
  ASSERT_EQ(plat::ProbeXDisplay(answering.display(), plat::kDisplayAnswerMs), plat::XAnswer::Answered);
  EXPECT_TRUE(WaitForOpen(answering, 0)) << "no hold asked for";
  {
    // Started with standard input closed, the held socket is fd 0.
    const int saved = dup(0);
    close(0);
    plat::XDisplayHold held;
    const plat::XAnswer a = plat::ProbeXDisplay(answering.display(), plat::kDisplayAnswerMs, &held);
    const int fd = held.fd();
    held.Release();
    const bool closed = WaitForOpen(answering, 0);  // before fd 0 is taken again
    const plat::XAnswer unheld = plat::ProbeXDisplay(answering.display(), plat::kDisplayAnswerMs);
    const bool unheldClosed = WaitForOpen(answering, 0);
    dup2(saved, 0);
    close(saved);
    EXPECT_EQ(a, plat::XAnswer::Answered);
    EXPECT_EQ(fd, 0);
    EXPECT_TRUE(closed) << "a held fd 0 is closed too";
    EXPECT_EQ(unheld, plat::XAnswer::Answered);
    EXPECT_TRUE(unheldClosed) << "fd 0, no hold asked for";
  }
  plat::XDisplayHold hold;
  EXPECT_EQ(plat::ProbeXDisplay(silent.display(), 100, &hold), plat::XAnswer::Silent);
  EXPECT_EQ(hold.fd(), -1);
}

}  // namespace
