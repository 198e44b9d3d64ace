// Menu input: the decide test and the cursor key repeat.
#include <gtest/gtest.h>

#include "framework/input.h"
#include "game/menu_input.h"
#include "platform/clock.h"
#include "support/fake_clock.h"
#include "platform/input.h"

namespace {

class MenuInput : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetInputSource(&keys_);
  }
  void TearDown() override {
    plat::SetInputSource(nullptr);
  }
  ScopedFakeClock fake_{5000};
  plat::FakeClock& clock_ = fake_.clock;
  plat::FakeInput keys_;
  InputMgr input_;
};

TEST_F(MenuInput, RepeatAtPressThenAfter300ThenEvery80) {
  keys_.SetKey(plat::kVkRight, true);
  // (ms since the press, expected) in call order.
  struct Step {
    uint32_t at;
    bool step;
  } steps[] = {{0, true},   {16, false}, {300, false}, {301, true},  {350, false},
               {381, false}, {382, true}, {462, false}, {463, true}, {1000, true}};
  const uint32_t t0 = clock_.Now();
  for (const Step& s : steps) {
    clock_.Set(t0 + s.at);
    EXPECT_EQ(IsRepeat(&input_, plat::kVkRight), s.step) << "at " << s.at << " ms";
  }
  // Released, then pressed again: a step at once, and the 300 ms wait again.
  keys_.SetKey(plat::kVkRight, false);
  EXPECT_FALSE(IsRepeat(&input_, plat::kVkRight));
  keys_.SetKey(plat::kVkRight, true);
  EXPECT_TRUE(IsRepeat(&input_, plat::kVkRight));
  clock_.Advance(200);
  EXPECT_FALSE(IsRepeat(&input_, plat::kVkRight));
  EXPECT_FALSE(IsRepeat(&input_, 300));  // no such key
}

TEST_F(MenuInput, OnePressGivesOneDecide) {
  EXPECT_FALSE(IsDecide(&input_));
  // Two decide keys going down together are one decide, not one per frame.
  keys_.SetKey('Z', true);
  keys_.SetKey('X', true);
  EXPECT_TRUE(IsDecide(&input_));
  EXPECT_FALSE(IsDecide(&input_));
  EXPECT_FALSE(IsDecide(&input_));
  // Another key while they are held is a new press.
  keys_.SetKey('A', true);
  EXPECT_TRUE(IsDecide(&input_));
  EXPECT_FALSE(IsDecide(&input_));
  keys_.ReleaseAll();
  EXPECT_FALSE(IsDecide(&input_));
  for (int vk : {int('C'), int('S'), plat::kVkSpace}) {
    keys_.SetKey(vk, true);
    EXPECT_TRUE(IsDecide(&input_)) << vk;
    EXPECT_FALSE(IsDecide(&input_)) << vk;
    keys_.SetKey(vk, false);
    EXPECT_FALSE(IsDecide(&input_)) << vk;
  }
  // Joystick button 3 stands for Z when Z's mask says so.
  input_.m_PadMask[0] = 4;
  keys_.SetJoystick(true, plat::JoyInfo{32767, 32767, 0, 4});
  input_.PollJoystick();
  EXPECT_TRUE(IsDecide(&input_));
  EXPECT_FALSE(IsDecide(&input_));
}

}  // namespace
