// The tests' private X servers (tests/support/proc.h).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/proc.h"

namespace {

// A server started just after another one ended does not take its display:
// a program of the first one's that connects late (its test killed the
// server to see what it does without one) finds no server there, rather
// than the next test's.
TEST(TestXServer, TheNextServerDoesNotTakeTheDisplayOfOneJustEnded) {
  std::string ended;
  for (int round = 0; round < 5; ++round) {
    bwtest::XServer x;
    ASSERT_TRUE(x.Start(64, 64));
    EXPECT_NE(x.display(), ended) << "round " << round;
    EXPECT_NE(bwtest::RunCapture(x.display(), "xdpyinfo").find("name of display:    " + x.display()),
              std::string::npos)
        << x.display();
    x.Stop();
    EXPECT_TRUE(bwtest::RunCapture(x.display(), "xdpyinfo", 5).empty()) << x.display() << " still answers";
    ended = x.display();
  }
}

}  // namespace
