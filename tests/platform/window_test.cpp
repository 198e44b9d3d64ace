#include <gtest/gtest.h>

#include <vector>

#include "platform/window.h"

namespace {

std::vector<uint32_t> g_seen;
intptr_t Record(plat::Window* w, uint32_t msg, uintptr_t wp, intptr_t lp) {
  g_seen.push_back(msg);
  if (msg == plat::kWmCreate) plat::SetWindowUserData(w, reinterpret_cast<void*>(lp));
  return plat::DefWindowProc(w, msg, wp, lp);
}

// The message queue as the loop relies on it: create is sent at once, the
// quit comes only after every other message, and a destroyed window's
// messages are dropped.
TEST(FakeWindows, CreateCloseAndQuitOrder) {
  plat::SetWindowBackend(plat::WindowBackend::Fake);
  plat::ResetMessageQueue();
  g_seen.clear();
  int param = 7;
  plat::WindowDesc d;
  d.titleCp932 = "ブラス";
  d.width = 10;
  d.height = 10;
  d.proc = Record;
  d.createParam = &param;
  plat::Window* w = plat::CreateWindow(d);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(g_seen, std::vector<uint32_t>{plat::kWmCreate});
  EXPECT_EQ(plat::GetWindowUserData(w), &param);
  EXPECT_EQ(plat::GetWindowTitleUtf8(w), "\xE3\x83\x96\xE3\x83\xA9\xE3\x82\xB9");
  EXPECT_FALSE(plat::IsWindowVisible(w));
  plat::ShowWindow(w);
  EXPECT_TRUE(plat::IsWindowVisible(w));

  plat::PostQuitMessage(3);
  plat::PostMessage(w, plat::kWmActivate, 1);
  plat::PostMessage(w, plat::kWmClose);
  plat::PostMessage(w, plat::kWmActivate, 0);  // dropped: its window is gone by then
  plat::Msg m;
  ASSERT_TRUE(plat::PeekMessage(&m));
  EXPECT_EQ(m.message, plat::kWmActivate);
  plat::DispatchMessage(m);
  ASSERT_TRUE(plat::PeekMessage(&m));
  EXPECT_EQ(m.message, plat::kWmClose);
  plat::DispatchMessage(m);  // default processing destroys the window
  EXPECT_FALSE(plat::IsWindow(w));
  ASSERT_TRUE(plat::PeekMessage(&m));
  EXPECT_EQ(m.message, plat::kWmQuit);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(plat::PeekMessage(&m));
  EXPECT_EQ(g_seen, (std::vector<uint32_t>{plat::kWmCreate, plat::kWmActivate, plat::kWmClose,
                                           plat::kWmDestroy}));
  plat::SetWindowBackend(plat::WindowBackend::Sdl);
}

}  // namespace
