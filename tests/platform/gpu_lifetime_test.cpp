// Resources and the device that made them: either may go first, and a
// resource's GL objects are deleted in its own device's context.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_effect.h"
#include "platform/gpu_gl.h"
#include "platform/gpu_sprite.h"
#include "platform/gpu_texture.h"
#include "platform/gpu_vertex.h"
#include "tests/support/gl_device.h"
#include "tools/lib/effect_writer.h"

namespace {

gpu::Device* RecorderDevice() {
  auto* d = new gpu::Device(gpu::Backend::Recorder);
  d->SetBackBufferSize(16, 16);
  d->SetViewport({0, 0, 16, 16, 0, 1});
  return d;
}

const std::vector<gpu::VertexElement> kElements = {{0, 0, gpu::DeclType::Float3, gpu::DeclUsage::Position, 0}};

// One of every kind a device makes, as the managers hold them.
struct Made {
  gpu::Texture* tex = nullptr;
  gpu::Texture* stage = nullptr;
  gpu::VertexBuffer* vb = nullptr;
  gpu::VertexDecl* decl = nullptr;
  gpu::Sprite* sprite = nullptr;
  gpu::Effect* fx = nullptr;

  explicit Made(gpu::Device* d) {
    tex = gpu::CreateTexture(d, 4, 2, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Default);
    stage = gpu::CreateTexture(d, 4, 2, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem);
    vb = gpu::CreateVertexBuffer(d, 36, gpu::kUsageWriteOnly);
    decl = gpu::CreateVertexDeclaration(d, kElements);
    sprite = gpu::CreateSprite(d);
    const std::string text = tools::FxModelText();
    fx = gpu::CreateEffect(d, text.data(), text.size(), nullptr);
  }
  bool All() const { return tex && stage && vb && decl && sprite && fx; }
  std::vector<gpu::Device*> Devices() const {
    return {tex->GetDevice(),  stage->GetDevice(),  vb->GetDevice(),
            decl->GetDevice(), sprite->GetDevice(), fx->GetDevice()};
  }
  void Release() {
    tex->Release();
    stage->Release();
    gpu::ReleaseVertexBuffer(vb);
    gpu::ReleaseVertexDeclaration(decl);
    delete sprite;
    gpu::ReleaseEffect(fx);
  }
};

TEST(GpuLifetime, ResourcesOutliveTheirDeviceAndReleaseWithoutIt) {
  gpu::Device* d = RecorderDevice();
  Made m(d);
  ASSERT_TRUE(m.All());
  EXPECT_EQ(d->ResourceCount(), 6u);
  for (gpu::Device* owner : m.Devices()) EXPECT_EQ(owner, d);
  // Texels the recorder keeps, to see they survive the device.
  gpu::LockedRect lr;
  ASSERT_TRUE(m.stage->LockRect(&lr));
  const uint32_t texel = 0xFF336699u;
  std::memcpy(lr.bits, &texel, 4);
  ASSERT_TRUE(m.stage->UnlockRect());
  ASSERT_TRUE(gpu::UpdateTexture(d, m.stage, m.tex));

  gpu::DestroyDevice(d);
  for (gpu::Device* owner : m.Devices()) EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(m.tex->Width(), 4u);
  std::vector<uint32_t> px;
  ASSERT_TRUE(gpu::ReadTexture(m.tex, px));
  EXPECT_EQ(px[0], texel);
  // What needs the device refuses instead of reaching for it.
  void* p = nullptr;
  EXPECT_FALSE(m.vb->Lock(0, 0, &p));
  EXPECT_FALSE(m.sprite->Begin(gpu::kSpriteAlphaBlend));
  EXPECT_FALSE(m.sprite->End());
  EXPECT_FALSE(m.fx->SetTechnique(m.fx->GetTechniqueByName("TechChara")));
  EXPECT_FALSE(m.fx->Begin(nullptr, 0));
  EXPECT_FALSE(m.fx->SetFloat(m.fx->GetParameterByName("InkSize"), 1.0f));
  // The owners release them later, as the managers do after the device.
  m.tex->AddRef();
  EXPECT_EQ(m.tex->Release(), 1u);
  m.Release();
}

TEST(GpuLifetime, DeviceForgetsWhatWasReleased) {
  gpu::Device* d = RecorderDevice();
  {
    Made m(d);
    ASSERT_TRUE(m.All());
    m.Release();
  }
  EXPECT_EQ(d->ResourceCount(), 0u);
  Made kept(d);
  ASSERT_TRUE(kept.All());
  kept.Release();
  EXPECT_EQ(d->ResourceCount(), 0u);
  gpu::DestroyDevice(d);
}

// A buffer set as the stream of another device leaves that stream when it
// is released, so the other device never draws from freed memory.
TEST(GpuLifetime, ReleasedBufferLeavesEveryDevicesStream) {
  gpu::Device* a = RecorderDevice();
  gpu::Device* b = RecorderDevice();
  gpu::VertexBuffer* vb = gpu::CreateVertexBuffer(a, 36, gpu::kUsageWriteOnly);
  gpu::VertexDecl* decl = gpu::CreateVertexDeclaration(b, kElements);
  ASSERT_TRUE(vb && decl);
  ASSERT_TRUE(gpu::SetVertexDeclaration(b, decl));
  ASSERT_TRUE(gpu::SetStreamSource(b, 0, vb, 0, 12));
  EXPECT_TRUE(gpu::DrawPrimitive(b, gpu::PrimType::TriangleList, 0, 1));
  gpu::ReleaseVertexBuffer(vb);
  EXPECT_FALSE(gpu::DrawPrimitive(b, gpu::PrimType::TriangleList, 0, 1));
  gpu::ReleaseVertexDeclaration(decl);
  gpu::DestroyDevice(a);
  gpu::DestroyDevice(b);
}

// The draw state a device kept goes with it: a device made where a
// destroyed one was starts with the default render states and no stream.
TEST(GpuLifetime, ADeviceMadeWhereAnotherWasStartsAfresh) {
  alignas(gpu::Device) unsigned char room[sizeof(gpu::Device)];
  auto* a = new (room) gpu::Device(gpu::Backend::Recorder);
  gpu::VertexBuffer* vb = gpu::CreateVertexBuffer(a, 36, gpu::kUsageWriteOnly);
  gpu::VertexDecl* decl = gpu::CreateVertexDeclaration(a, kElements);
  ASSERT_TRUE(vb && decl);
  ASSERT_TRUE(gpu::SetVertexDeclaration(a, decl));
  ASSERT_TRUE(gpu::SetStreamSource(a, 0, vb, 0, 12));
  ASSERT_TRUE(gpu::SetRenderState(a, gpu::RenderState::CullMode, gpu::kCullNone));
  ASSERT_TRUE(gpu::DrawPrimitive(a, gpu::PrimType::TriangleList, 0, 1));
  a->~Device();
  auto* b = new (room) gpu::Device(gpu::Backend::Recorder);
  EXPECT_EQ(gpu::GetRenderState(b, gpu::RenderState::CullMode), uint32_t(gpu::kCullCcw));
  EXPECT_FALSE(gpu::DrawPrimitive(b, gpu::PrimType::TriangleList, 0, 1));
  b->~Device();
  gpu::ReleaseVertexDeclaration(decl);
  gpu::ReleaseVertexBuffer(vb);
}

gpu::Device* GlDevice(std::string* why) {
  return bwtest::OpenGlDevice(16, 16, why);
}

gpu::Texture* FilledTexture(gpu::Device* d, uint32_t argb) {
  gpu::Texture* tex = gpu::CreateTexture(d, 2, 2, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Default);
  gpu::Texture* stage = gpu::CreateTexture(d, 2, 2, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem);
  if (!tex || !stage) return nullptr;
  gpu::LockedRect lr;
  if (!stage->LockRect(&lr)) return nullptr;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, &argb, 4);
  stage->UnlockRect();
  const bool ok = gpu::UpdateTexture(d, stage, tex);
  stage->Release();
  return ok ? tex : nullptr;
}

// Two GL devices number their textures alike. Releasing one device's
// texture while the other's context is current must delete it in its own
// context, and destroying a device leaves the other's textures alone.
TEST(GpuLifetimeGl, TexturesGoInTheirOwnDevicesContext) {
  std::string why;
  gpu::Device* a = GlDevice(&why);
  gpu::Device* b = a ? GlDevice(&why) : nullptr;
  ASSERT_TRUE(a && b) << why;
  ASSERT_TRUE(a->Clear(gpu::kClearTarget, 0, 1, 0));  // a's context current
  gpu::Texture* ta = FilledTexture(a, 0xFFFF0000u);
  gpu::Texture* kept = FilledTexture(a, 0xFF0000FFu);
  ASSERT_TRUE(b->Clear(gpu::kClearTarget, 0, 1, 0));
  gpu::Texture* tb = FilledTexture(b, 0xFF00FF00u);
  ASSERT_TRUE(ta && kept && tb);
  EXPECT_EQ(ta->GlId(), tb->GlId());  // the same name in two contexts

  ASSERT_TRUE(b->Clear(gpu::kClearTarget, 0, 1, 0));
  ta->Release();
  std::vector<uint32_t> px;
  ASSERT_TRUE(gpu::ReadTexture(tb, px));
  EXPECT_EQ(px, std::vector<uint32_t>(4, 0xFF00FF00u));

  // a goes first: kept loses its GL texture then, and b's stays. b's
  // context is still current afterwards, as a device made to replace
  // another goes on making its objects without asking for it.
  gpu::DestroyDevice(a);
  EXPECT_EQ(kept->GetDevice(), nullptr);
  EXPECT_EQ(kept->GlId(), 0u);
  kept->Release();
  gpu::Texture* later = FilledTexture(b, 0xFFFFFF00u);
  ASSERT_NE(later, nullptr);
  ASSERT_TRUE(gpu::ReadTexture(later, px));
  EXPECT_EQ(px, std::vector<uint32_t>(4, 0xFFFFFF00u));
  ASSERT_TRUE(gpu::ReadTexture(tb, px));
  EXPECT_EQ(px, std::vector<uint32_t>(4, 0xFF00FF00u));
  later->Release();
  tb->Release();
  gpu::DestroyDevice(b);
}

}  // namespace
