// What the GL effect and device keep between calls: each program's
// uniforms (sent again only when a value changed since that program last
// ran), the texture units, and the render states the device tracks while
// other services change GL's state behind them.
#include <functional>
#include <string>

#include "platform/gpu_effect.h"
#include "platform/gpu_sprite.h"
#include "tests/platform/gl_draw.h"

namespace {

using gltest::Vertex;

constexpr uint32_t kSize = 48;

// Pass 0 (also built one-weight, which draws the same) and pass 1 read
// every parameter and colour differently; pass 2 sets every state a pass
// can; pass 3 sets none.
std::string EffectText() {
  const std::string vertex = gltest::VertexCode("Mats[0] * a_Position", "v_Uv = v_Uv * 1.0;");
  const std::string colour = "texture(Tex, v_Uv) * Colour * Gain + Mats[1][0]";
  auto pass = [&](int n, const std::string& states, const std::string& out) {
    return gltest::PassText(n, states, vertex, out);
  };
  const std::string flat = "state cull none\nstate zenable off\nstate blend off\n";
  return "bwfx 1\nparam Colour float4\nparam Gain float\nparam Mats matrix 2\nparam Tex texture 0\ntechnique T\n" +
         pass(0, flat, colour) + pass(1, flat, "(" + colour + ").bgra") +
         pass(2, "state cull cw\nstate zenable off\nstate zwrite off\nstate blend on\n", colour) +
         pass(3, "", "vec4(v_Uv, 0.3, 0.6)");
}

class GlEffectState : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    d = bwtest::OpenGlDevice(kSize, kSize, &why);
    ASSERT_NE(d, nullptr) << why;
    decl = gpu::CreateVertexDeclaration(d, gltest::Elements());
    quad = gltest::Buffer(d, gltest::Quad(-0.8f, -0.7f, 0.7f, 0.8f, 0.0f));
    for (uint32_t i = 0; i < 2; ++i) textures[i] = gltest::Texture(d, 4, 4, gltest::Texels(16, 3 + i));
    ASSERT_TRUE(decl && quad && textures[0] && textures[1]);
  }
  void TearDown() override {
    gpu::SetFirstDrawReuse(true);
    for (gpu::Texture* t : textures)
      if (t) t->Release();
    gpu::ReleaseVertexBuffer(quad);
    gpu::ReleaseVertexDeclaration(decl);
    if (d) gpu::DestroyDevice(d);
  }

  gpu::Effect* MakeEffect() { return gltest::MakeEffect(d, EffectText(), "T"); }

  // Draws the quad through one pass of the effect as it stands.
  void Draw(gpu::Effect* e, uint32_t pass, bool oneWeight = false) {
    e->SetOneWeight(oneWeight);
    gltest::DrawPass(d, e, pass, decl, quad, 0, 2);
    e->SetOneWeight(false);
  }

  gpu::Device* d = nullptr;
  gpu::VertexDecl* decl = nullptr;
  gpu::VertexBuffer* quad = nullptr;
  gpu::Texture* textures[2] = {};
};

plat::Matrix Moved(float x, float y) {
  plat::Matrix m;
  plat::MatrixTranslation(&m, x, y, 0);
  return m;
}

// Every value an effect holds.
struct Values {
  plat::Vec4 colour{0.9f, 0.7f, 0.5f, 1.0f};
  float gain = 0.8f;
  plat::Matrix mats[2] = {Moved(0, 0), Moved(0.1f, 0.05f)};
  int tex = 0;
};

// A sequence of value changes and passes on one effect. After each step the
// picture must be the one an effect made just for that draw gives (every
// value sent to fresh programs).
TEST_F(GlEffectState, EachProgramGetsEveryValueThatChangedSinceItLastRan) {
  gpu::Effect* e = MakeEffect();
  gpu::Effect* other = MakeEffect();
  ASSERT_TRUE(e && other);
  auto h = [&](const char* name) { return e->GetParameterByName(name); };
  Values v;
  auto setAll = [&](gpu::Effect* to, const Values& w) {
    EXPECT_TRUE(to->SetVector(to->GetParameterByName("Colour"), &w.colour));
    EXPECT_TRUE(to->SetFloat(to->GetParameterByName("Gain"), w.gain));
    EXPECT_TRUE(to->SetMatrixArray(to->GetParameterByName("Mats"), w.mats, 2));
    EXPECT_TRUE(to->SetTexture(to->GetParameterByName("Tex"), textures[w.tex]));
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    uint32_t pass;
    bool oneWeight;
  } steps[] = {
      {"first use", [&] { setAll(e, v); }, 0, false},
      {"another pass", [] {}, 1, false},
      {"the one-weight build", [] {}, 0, true},
      {"a float4",
       [&] {
         v.colour.y = 0.2f;
         e->SetVector(h("Colour"), &v.colour);
       },
       0, false},
      {"the float4 in the other pass", [] {}, 1, false},
      {"the float4 in the one-weight build", [] {}, 0, true},
      {"a float",
       [&] {
         v.gain = 0.5f;
         e->SetFloat(h("Gain"), v.gain);
       },
       1, false},
      {"the float in the first pass", [] {}, 0, false},
      {"a matrix array",
       [&] {
         v.mats[0] = Moved(-0.2f, 0.1f);
         v.mats[1] = Moved(0.3f, 0.0f);
         e->SetMatrixArray(h("Mats"), v.mats, 2);
       },
       0, true},
      {"the matrix array in the other pass", [] {}, 1, false},
      {"its first matrix alone",
       [&] {
         v.mats[0] = Moved(0.15f, -0.1f);
         e->SetMatrix(h("Mats"), &v.mats[0]);
       },
       1, false},
      {"the matrix in the one-weight build", [] {}, 0, true},
      {"another texture",
       [&] {
         v.tex = 1;
         e->SetTexture(h("Tex"), textures[1]);
       },
       0, false},
      {"another effect's texture on the same unit in between",
       [&] {
         EXPECT_TRUE(other->SetTexture(other->GetParameterByName("Tex"), textures[0]));
         Draw(other, 0);
       },
       0, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    EXPECT_TRUE(d->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1.0f, 0));
    Draw(e, s.pass, s.oneWeight);
    const std::vector<uint32_t> kept = gltest::Pixels(d);
    gpu::Effect* fresh = MakeEffect();
    ASSERT_NE(fresh, nullptr);
    setAll(fresh, v);
    EXPECT_TRUE(d->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1.0f, 0));
    Draw(fresh, s.pass, s.oneWeight);
    gpu::ReleaseEffect(fresh);
    EXPECT_EQ(gltest::Differ(kept, gltest::Pixels(d)), 0u);
  }
  gpu::ReleaseEffect(other);
  gpu::ReleaseEffect(e);
}

// Render states set on the device hold for a draw whatever other services
// run between (each changes GL's state for its own work): the probe after
// them looks as the probe drawn right after the states were set.
TEST_F(GlEffectState, RenderStatesOutlastEveryOtherService) {
  gpu::Effect* e = MakeEffect();
  ASSERT_NE(e, nullptr);
  const plat::Matrix still[2] = {Moved(0, 0), Moved(0, 0)};
  EXPECT_TRUE(e->SetMatrixArray(e->GetParameterByName("Mats"), still, 2));
  // Every probe is drawn, not copied, in a viewport that is not the window's.
  gpu::SetFirstDrawReuse(false);
  EXPECT_TRUE(d->SetViewport({3, 5, 40, 36, 0.0f, 1.0f}));
  // Two quads of both windings; over a depth of 0.45 the second (0.4) is
  // hidden where the first (0.3) wrote depth. Alpha 0.6.
  std::vector<Vertex> probe = gltest::Quad(-0.8f, -0.8f, 0.4f, 0.4f, 0.3f);
  const std::vector<Vertex> second = gltest::Quad(-0.4f, -0.4f, 0.8f, 0.8f, 0.4f);
  probe.insert(probe.end(), second.begin(), second.end());
  gpu::VertexBuffer* probes = gltest::Buffer(d, probe);
  gpu::Sprite* sprite = gpu::CreateSprite(d);
  gpu::Texture* target =
      gpu::CreateTexture(d, 16, 16, 1, gpu::kUsageRenderTarget, gpu::Format::A8R8G8B8, gpu::Pool::Default);
  ASSERT_TRUE(probes && sprite && target);
  using S = gpu::RenderState;
  const S kinds[] = {S::AlphaBlendEnable, S::SrcBlend, S::DestBlend, S::ZEnable, S::ZWriteEnable, S::CullMode};
  const uint32_t sets[][6] = {
      {1, gpu::kBlendOne, gpu::kBlendOne, 1, 0, gpu::kCullCw},
      {0, gpu::kBlendSrcAlpha, gpu::kBlendOne, 0, 1, gpu::kCullCcw},  // factors that would show
      {1, gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha, 1, 1, gpu::kCullNone},
  };
  auto sprites = [&](uint32_t flags) {
    EXPECT_TRUE(sprite->Begin(flags));
    const plat::Vec3 at{5, 7, 0};
    EXPECT_TRUE(sprite->Draw(textures[0], nullptr, nullptr, &at, 0x80FFFFFF));
    EXPECT_TRUE(sprite->End());
  };
  struct Service {
    const char* what;
    std::function<void()> run;
  } services[] = {
      {"a clear", [] {}},
      {"a blended sprite batch", [&] { sprites(gpu::kSpriteAlphaBlend); }},
      {"an opaque sprite batch", [&] { sprites(0); }},
      {"a copy of the back buffer into a texture",
       [&] {
         gpu::Surface* back = gpu::GetBackBuffer(d);
         gpu::Surface* level = target->GetSurfaceLevel(0);
         EXPECT_TRUE(gpu::StretchRect(d, back, nullptr, level, nullptr));
         level->Release();
         back->Release();
       }},
      {"a texture upload", [&] { gltest::Upload(d, textures[1], gltest::Texels(16, 9)); }},
      {"a read of the back buffer", [&] { gltest::Pixels(d); }},
      {"a present", [&] { EXPECT_TRUE(d->Present(nullptr, nullptr)); }},
      {"an effect whose pass sets its own states", [&] {
         EXPECT_TRUE(e->Begin(nullptr, 0));
         EXPECT_TRUE(e->BeginPass(2));
         EXPECT_TRUE(e->EndPass());
         EXPECT_TRUE(e->End());
       }},
  };
  auto frame = [&](const uint32_t* set, const std::function<void()>& between) {
    if (!between) {
      EXPECT_TRUE(d->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xFF204060u, 0.45f, 0));
    }
    EXPECT_TRUE(d->BeginScene());
    for (size_t k = 0; k < std::size(kinds); ++k) gpu::SetRenderState(d, kinds[k], set[k]);
    if (between) {
      between();
      EXPECT_TRUE(d->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xFF204060u, 0.45f, 0));
    }
    gltest::DrawPass(d, e, 3, decl, probes, 0, 4);
    EXPECT_TRUE(d->EndScene());
    return gltest::Pixels(d);
  };
  std::vector<std::vector<uint32_t>> plain;
  for (const auto& set : sets) plain.push_back(frame(set, nullptr));
  EXPECT_NE(plain[0], plain[1]);
  EXPECT_NE(plain[1], plain[2]);
  EXPECT_NE(plain[0], plain[2]);
  for (const Service& s : services)
    for (size_t i = 0; i < std::size(sets); ++i) {
      SCOPED_TRACE(std::string(s.what) + ", states " + std::to_string(i));
      EXPECT_EQ(gltest::Differ(frame(sets[i], s.run), plain[i]), 0u);
    }
  target->Release();
  delete sprite;
  gpu::ReleaseVertexBuffer(probes);
  gpu::ReleaseEffect(e);
}

// A device starts with Direct3D's render states in its own context, also
// when it takes the place of one destroyed with other states set: a pass
// that sets none draws as after setting each default.
TEST(GlRenderStateDefaults, ANewDeviceDrawsWithDirect3DsDefaults) {
  std::string why;
  gpu::Device* old = bwtest::OpenGlDevice(kSize, kSize, &why);
  ASSERT_NE(old, nullptr) << why;
  const uint32_t odd[9] = {1, gpu::kBlendSrcAlpha, gpu::kBlendOne, 0, 0, 1, 0, 0, gpu::kCullNone};
  for (int s = 0; s < 9; ++s) gpu::SetRenderState(old, gpu::RenderState(s), odd[s]);
  gpu::DestroyDevice(old);

  gpu::Device* d = bwtest::OpenGlDevice(kSize, kSize, &why);
  ASSERT_NE(d, nullptr) << why;
  gpu::Effect* e = gltest::MakeEffect(d, EffectText(), "T");
  gpu::VertexDecl* decl = gpu::CreateVertexDeclaration(d, gltest::Elements());
  // Both windings, the second quad behind the first where they overlap.
  std::vector<Vertex> quads = gltest::Quad(-0.8f, -0.8f, 0.4f, 0.4f, 0.3f);
  const std::vector<Vertex> behind = gltest::Quad(-0.4f, -0.4f, 0.8f, 0.8f, 0.6f);
  quads.insert(quads.end(), behind.begin(), behind.end());
  gpu::VertexBuffer* vb = gltest::Buffer(d, quads);
  ASSERT_TRUE(e && decl && vb);
  const plat::Matrix still[2] = {Moved(0, 0), Moved(0, 0)};
  EXPECT_TRUE(e->SetMatrixArray(e->GetParameterByName("Mats"), still, 2));
  auto draw = [&] {
    EXPECT_TRUE(d->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xFF204060u, 1.0f, 0));
    gltest::DrawPass(d, e, 3, decl, vb, 0, 4);
    return gltest::Pixels(d);
  };
  const std::vector<uint32_t> first = draw();
  const uint32_t defaults[9] = {0, gpu::kBlendOne, gpu::kBlendZero, 1, 1, 0, 1, 1, gpu::kCullCcw};
  for (int s = 0; s < 9; ++s) gpu::SetRenderState(d, gpu::RenderState(s), defaults[s]);
  EXPECT_EQ(gltest::Differ(first, draw()), 0u);
  gpu::ReleaseVertexBuffer(vb);
  gpu::ReleaseVertexDeclaration(decl);
  gpu::ReleaseEffect(e);
  gpu::DestroyDevice(d);
}

}  // namespace
