#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_gl.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "tests/support/gl_device.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace {

class GlDeviceTest : public ::testing::Test {
 protected:
  // The window is made on the display the device will be.
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(bwtest::UseOwnDisplay(&why)) << why;
  }
};

TEST_F(GlDeviceTest, ClearKeepsToViewportAndReadsBackTopRowFirst) {
  std::string why;
  gpu::Device* d = bwtest::OpenGlDevice(64, 32, &why);
  ASSERT_NE(d, nullptr) << why;
  EXPECT_EQ(d->backend(), gpu::Backend::OpenGL);
  EXPECT_GE(d->GetCaps().pixelShaderMajor, 2u);
  std::printf("GL attempt %d: %s\n", d->gl()->attempt, d->gl()->renderer.c_str());
  EXPECT_EQ(d->GetViewport().width, 64u);

  ASSERT_TRUE(d->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xFF102030, 1.0f, 0));
  // Top-left quarter (D3D coordinates) cleared to another colour.
  ASSERT_TRUE(d->SetViewport({0, 0, 32, 16, 0.0f, 1.0f}));
  ASSERT_TRUE(d->Clear(gpu::kClearTarget, 0x80FF0000, 1.0f, 0));
  ASSERT_TRUE(d->BeginScene());
  ASSERT_TRUE(d->EndScene());
  ASSERT_TRUE(d->Present(nullptr, nullptr));

  std::vector<uint32_t> px;
  ASSERT_TRUE(d->ReadBackBuffer(px));
  ASSERT_EQ(px.size(), 64u * 32u);
  EXPECT_EQ(px[0], 0x80FF0000u);              // top-left
  EXPECT_EQ(px[15 * 64 + 31], 0x80FF0000u);   // last pixel of the quarter
  EXPECT_EQ(px[15 * 64 + 32], 0xFF102030u);   // right of it
  EXPECT_EQ(px[16 * 64 + 0], 0xFF102030u);    // below it
  EXPECT_EQ(px[31 * 64 + 63], 0xFF102030u);   // bottom-right: survived Present
  gpu::DestroyDevice(d);
}

// The device presents into a real window and outlives it.
TEST_F(GlDeviceTest, PresentsIntoWindowAndSurvivesItsDestruction) {
  plat::SetWindowBackend(plat::WindowBackend::Sdl);
  plat::WindowDesc desc;
  desc.titleCp932 = "gl test";
  desc.width = 80;
  desc.height = 60;
  plat::Window* w = plat::CreateWindow(desc);
  ASSERT_NE(w, nullptr) << plat::TakeFailureCause();
  plat::ShowWindow(w);
  gpu::PresentParams pp;
  pp.backBufferWidth = 80;
  pp.backBufferHeight = 60;
  pp.window = w;
  std::string why;
  gpu::Device* d = bwtest::OpenGlDevice(pp, &why);
  ASSERT_NE(d, nullptr) << why;
  // Top half red, bottom half green, presented squeezed into rows 10..49.
  ASSERT_TRUE(d->Clear(gpu::kClearTarget, 0xFF00FF00, 1.0f, 0));
  ASSERT_TRUE(d->SetViewport({0, 0, 80, 30, 0.0f, 1.0f}));
  ASSERT_TRUE(d->Clear(gpu::kClearTarget, 0xFFFF0000, 1.0f, 0));
  ASSERT_TRUE(d->SetViewport({0, 0, 80, 60, 0.0f, 1.0f}));
  gpu::Rect src{0, 0, 80, 60}, dst{0, 10, 80, 50};
  EXPECT_TRUE(d->Present(&src, &dst));
  // What the window shows, as the X server has it (top row first).
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(plat::GetSdlWindow(w), &wm));
  std::string rgb;
  auto grab = [&] {
    std::string cmd = "import -window " + std::to_string(wm.info.x11.window) + " -depth 8 rgb:-";
    rgb.clear();
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) rgb.append(buf, n);
      pclose(p);
    }
  };
  grab();
  ASSERT_EQ(rgb.size(), 80u * 60u * 3u);
  auto at = [&](int x, int y) {
    const auto* p = reinterpret_cast<const uint8_t*>(&rgb[size_t((y * 80 + x) * 3)]);
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  };
  struct Row {
    int y;
    uint32_t rgb;
  } rows[] = {{0, 0x000000}, {9, 0x000000}, {10, 0xFF0000}, {28, 0xFF0000},
              {31, 0x00FF00}, {49, 0x00FF00}, {50, 0x000000}, {59, 0x000000}};
  for (const Row& r : rows) EXPECT_EQ(at(40, r.y), r.rgb) << "row " << r.y;
  // Covering the window, then bands at the sides: only where the picture
  // is not does the window turn black.
  EXPECT_TRUE(d->Present(&src, nullptr));
  grab();
  ASSERT_EQ(rgb.size(), 80u * 60u * 3u);
  EXPECT_EQ(at(40, 5), 0xFF0000u);
  EXPECT_EQ(at(40, 55), 0x00FF00u);
  gpu::Rect pillar{10, 0, 70, 60};
  EXPECT_TRUE(d->Present(&src, &pillar));
  grab();
  ASSERT_EQ(rgb.size(), 80u * 60u * 3u);
  for (int x : {0, 9, 70, 79}) EXPECT_EQ(at(x, 5), 0x000000u) << "column " << x;
  EXPECT_EQ(at(10, 5), 0xFF0000u);
  EXPECT_EQ(at(69, 55), 0x00FF00u);
  plat::DestroyWindow(w);
  EXPECT_FALSE(plat::IsWindow(w));
  // Still usable: nothing is shown, the back buffer still works.
  EXPECT_TRUE(d->Clear(gpu::kClearTarget, 0xFF0000FF, 1.0f, 0));
  EXPECT_TRUE(d->Present(nullptr, nullptr));
  std::vector<uint32_t> px;
  ASSERT_TRUE(d->ReadBackBuffer(px));
  EXPECT_EQ(px[0], 0xFF0000FFu);
  gpu::DestroyDevice(d);
}

// With the display gone, destroying a window through SDL would wait on the
// dead connection: the device leaves its own window to the server. (The
// display is only marked gone here: the window stays to be seen.)
TEST_F(GlDeviceTest, LostDisplayLeavesTheOwnWindowAlone) {
  std::string why;
  gpu::Device* d = bwtest::OpenGlDevice(16, 16, &why);
  ASSERT_NE(d, nullptr) << why;
  const Uint32 id = SDL_GetWindowID(d->gl()->ownWindow);
  ASSERT_NE(id, 0u);
  const SDL_GLContext context = static_cast<SDL_GLContext>(d->gl()->context);
  plat::NoteDisplayLost();
  gpu::DestroyDevice(d);
  SDL_Window* left = SDL_GetWindowFromID(id);
  EXPECT_NE(left, nullptr);
  // The display is still there: tidy up.
  SDL_GL_MakeCurrent(nullptr, nullptr);
  SDL_GL_DeleteContext(context);
  if (left) SDL_DestroyWindow(left);
}

}  // namespace
