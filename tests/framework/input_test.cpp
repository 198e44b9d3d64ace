// Keyboard and joystick tests on the fake input source and fake windows.
#include <gtest/gtest.h>

#include "framework/input.h"
#include "platform/input.h"
#include "platform/window.h"

namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetInputSource(&fake);
    plat::SetWindowBackend(plat::WindowBackend::Fake);
    plat::WindowDesc d;
    d.width = 64;
    d.height = 64;
    game = plat::CreateWindow(d);
    other = plat::CreateWindow(d);
    plat::SetFakeFocus(game, true);
    mgr.m_Window = game;
    keys.m_Window = game;
  }
  void TearDown() override {
    plat::DestroyWindow(game);
    plat::DestroyWindow(other);
    plat::SetInputSource(nullptr);
    plat::SetWindowBackend(plat::WindowBackend::Sdl);
  }
  void Joy(uint32_t x, uint32_t y, uint32_t buttons) {
    fake.SetJoystick(true, {x, y, 32767, buttons});
    mgr.PollJoystick();
  }

  plat::FakeInput fake;
  plat::Window* game = nullptr;
  plat::Window* other = nullptr;
  InputMgr mgr;
  KeyInput keys;
};

TEST_F(InputTest, TriggerOnceWhileHeldAndSharedFlagWithDown) {
  fake.SetKey('Z', true);
  EXPECT_TRUE(mgr.IsKeyTrigger('Z'));
  EXPECT_FALSE(mgr.IsKeyTrigger('Z'));  // still held
  EXPECT_TRUE(mgr.IsKeyDown('Z'));
  fake.SetKey('Z', false);
  EXPECT_FALSE(mgr.IsKeyTrigger('Z'));
  fake.SetKey('Z', true);
  EXPECT_TRUE(mgr.IsKeyTrigger('Z'));  // a new press
  // Down first in the same frame takes the trigger away.
  fake.SetKey('X', true);
  EXPECT_TRUE(mgr.IsKeyDown('X'));
  EXPECT_FALSE(mgr.IsKeyTrigger('X'));

  // The debug key record: once per press however long it is held.
  fake.SetKey('Q', true);
  EXPECT_TRUE(keys.IsPush('Q'));
  EXPECT_FALSE(keys.IsPush('Q'));
  fake.SetKey('Q', false);
  EXPECT_FALSE(keys.IsPush('Q'));
  fake.SetKey('Q', true);
  EXPECT_TRUE(keys.IsPush('Q'));
}

TEST_F(InputTest, KeysOutsideTheTableAreRefused) {
  for (uint32_t vk : {256u, 0x1FFu, 4095u, 0xFFFFu}) {
    EXPECT_FALSE(mgr.IsKeyDown(vk)) << vk;
    EXPECT_FALSE(mgr.IsKeyTrigger(vk)) << vk;
    EXPECT_FALSE(keys.IsPush(vk)) << vk;
  }
  EXPECT_FALSE(plat::IsAsyncKeyDown(-1));
  EXPECT_FALSE(plat::IsAsyncKeyDown(256));
}

TEST_F(InputTest, FocusLostGatesEverythingAndKeepsTheFlags) {
  fake.SetKey('Z', true);
  fake.SetKey(plat::kVkUp, true);
  fake.SetKey('Q', true);
  ASSERT_TRUE(mgr.IsKeyTrigger('Z'));
  ASSERT_TRUE(keys.IsPush('Q'));
  plat::SetFakeFocus(other, true);
  EXPECT_FALSE(mgr.IsKeyDown('Z'));
  EXPECT_FALSE(mgr.IsKeyTrigger('Z'));
  EXPECT_EQ(mgr.GetDirection(), 0u);
  EXPECT_FALSE(keys.IsPush('Q'));
  // Still held when the game is active again: no new trigger or push.
  plat::SetFakeFocus(game, true);
  EXPECT_FALSE(mgr.IsKeyTrigger('Z'));
  EXPECT_FALSE(keys.IsPush('Q'));
  EXPECT_EQ(mgr.GetDirection(), 1u);
  // A disabled window (a child program runs) is never the active one.
  plat::EnableWindow(game, false);
  EXPECT_FALSE(mgr.IsKeyDown('Z'));
  plat::EnableWindow(game, true);
  EXPECT_TRUE(mgr.IsKeyDown('Z'));
  // Without a window set, nothing is gated.
  InputMgr loose;
  plat::SetFakeFocus(other, true);
  EXPECT_TRUE(loose.IsKeyDown('Z'));
}

TEST_F(InputTest, PadMasksAndTheFixedJoystickTable) {
  mgr.m_PadMask[0] = 4;  // button 3 acts as Z
  Joy(32767, 32767, 4);
  EXPECT_TRUE(mgr.IsKeyDown('Z'));
  Joy(32767, 32767, 1);
  EXPECT_FALSE(mgr.IsKeyDown('Z'));
  EXPECT_FALSE(mgr.IsKeyDown('X'));  // X keeps mask 2
  fake.SetKey('Z', true);
  EXPECT_TRUE(mgr.IsKeyDown('Z'));  // the key still works
  fake.SetKey('Z', false);

  struct Case {
    uint32_t vk, x, y, buttons;
    bool down;
  } cases[] = {
      {plat::kVkReturn, 32767, 32767, 0x200, true}, {plat::kVkReturn, 32767, 32767, 0x100, false},
      {'D', 32767, 32767, 0x20, true},               {plat::kVkLShift, 32767, 32767, 0x40, true},
      {plat::kVkRShift, 32767, 32767, 0x80, true},   {plat::kVkLeft, 0, 32767, 0, true},
      {plat::kVkLeft, 1, 32767, 0, false},            {plat::kVkRight, 65535, 32767, 0, true},
      {plat::kVkRight, 65534, 32767, 0, false},       {plat::kVkUp, 32767, 0, 0, true},
      {plat::kVkDown, 32767, 65535, 0, true},         {plat::kVkSpace, 32767, 32767, 32, true},
  };
  for (const Case& c : cases) {
    Joy(c.x, c.y, c.buttons);
    EXPECT_EQ(mgr.IsKeyDown(c.vk), c.down) << c.vk << " " << c.buttons;
  }
  Joy(0, 65535, 0);
  EXPECT_EQ(mgr.GetDirection(), 2u | 4u);
  // An unplugged joystick counts for nothing, whatever its last record said.
  fake.SetJoystick(false);
  mgr.PollJoystick();
  EXPECT_FALSE(mgr.IsKeyDown(plat::kVkLeft));
  EXPECT_EQ(mgr.GetDirection(), 0u);
  // Before the first poll no joystick is assumed.
  InputMgr fresh;
  EXPECT_FALSE(fresh.IsKeyDown(plat::kVkUp));
}

TEST(JoyInfoMapping, AxesToRangeAndHatToExtremes) {
  struct Case {
    int ax, ay;
    uint8_t hat;
    uint32_t x, y;
  } cases[] = {
      {-32768, 32767, 0, 0, 65535},
      {0, 0, 0, 32768, 32768},
      {0, 0, 0x08 /*left*/, 0, 32768},
      {0, 0, 0x02 /*right*/ | 0x01 /*up*/, 65535, 0},
      {-32768, -32768, 0x04 /*down*/ | 0x02, 65535, 65535},
  };
  for (const Case& c : cases) {
    plat::JoyInfo j = plat::MakeJoyInfo(c.ax, c.ay, 0, c.hat, 0x5);
    EXPECT_EQ(j.x, c.x);
    EXPECT_EQ(j.y, c.y);
    EXPECT_EQ(j.buttons, 0x5u);
  }
}

TEST(VirtualKeys, ScancodesByPositionNotLayout) {
  // SDL scancodes: A=4, Z=29, 1=30, 0=39, Return=40, Escape=41, Space=44,
  // Right=79, Left=80, Down=81, Up=82, LShift=225, RShift=229.
  struct Case {
    int sc, vk;
  } cases[] = {{4, 'A'},   {29, 'Z'},   {30, '1'},  {39, '0'},  {40, 0x0D},   {41, 0x1B},
               {44, 0x20}, {79, 0x27},  {80, 0x25}, {81, 0x28}, {82, 0x26},   {225, 0xA0},
               {229, 0xA1}, {58, 0x70}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(plat::VirtualKeyFromScancode(c.sc), c.vk) << c.sc;
}

}  // namespace
