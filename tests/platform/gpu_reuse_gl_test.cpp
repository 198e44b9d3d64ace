// The GL device keeps the picture left by the first draw after whole
// clears and copies it back when that draw repeats. Every input of the draw
// is changed in turn after the picture was kept: the draw must be made
// again, with the pixels of a device that never copies; and with nothing
// changed the copy must be used.
#include <functional>
#include <string>

#include "platform/gpu_effect.h"
#include "platform/gpu_sprite.h"
#include "tests/platform/gl_draw.h"

namespace {

using gltest::Vertex;

constexpr uint32_t kW = 64, kH = 48;

// Flat's passes read every parameter (`main` is the colour of pass 0; pass
// 1 swaps its channels), Other's a few; the one-weight build turns the
// texture round.
std::string EffectText(const std::string& main) {
  const std::string vertex = gltest::VertexCode("Mats[0] * a_Position", "v_Uv = vec2(1.0) - v_Uv;");
  auto pass = [&](int n, const std::string& colour) { return gltest::PassText(n, "", vertex, colour); };
  return "bwfx 1\nparam Tint float4\nparam Gain float\nparam Mats matrix 2\nparam Palette matrix 4\n"
         "param Tex texture 0\nparam Over texture 1\n"
         "technique Flat\n" +
         pass(0, main) + pass(1, "(" + main + ").gbra") +
         "technique Other\n" + pass(0, "texture(Over, v_Uv) * Gain + Palette[0][0]") +
         pass(3, "vec4(0.1, 0.9, 0.2, 1.0)");
}
const char* kMain = "texture(Tex, v_Uv) * texture(Over, v_Uv) * Tint * Gain + Mats[1][0] + Palette[0][0] + Palette[1][0]";

plat::Matrix Row0(float x, float y, float z, float w) {
  plat::Matrix m;
  plat::MatrixIdentity(&m);
  m.m[0][0] = x, m.m[0][1] = y, m.m[0][2] = z, m.m[0][3] = w;
  return m;
}

// Everything the first draw of a frame depends on.
struct Inputs {
  // Clears: the whole target, then a corner that the first draw overlaps
  // (its depth hides the draw there).
  uint32_t clearColour = 0xFF203040;
  float clearZ = 1.0f;
  bool corner = true;
  plat::Viewport cornerArea{8, 6, 20, 16, 0.0f, 1.0f};
  uint32_t cornerFlags = gpu::kClearTarget | gpu::kClearZBuffer, cornerColour = 0xFFFFFF00;
  float cornerZ = 0.3f;
  plat::Viewport viewport{0, 0, kW, kH, 0.0f, 1.0f};
  uint32_t states[9] = {1, gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha, 1, 1, 0, 1, 1, gpu::kCullNone};
  // Vertices: quad A then quad B in one buffer.
  std::vector<Vertex> vertices;
  int decl = 0;
  uint32_t offset = 0, stride = gltest::kStride, start = 0, triangles = 2;
  int effect = 0;
  const char* technique = "Flat";
  uint32_t pass = 0;
  bool oneWeight = false;
  plat::Vec4 tint{0.9f, 0.8f, 0.7f, 0.75f};
  float gain = 0.8f;
  plat::Matrix mats[2] = {Row0(1, 0, 0, 0), Row0(0.05f, 0.1f, 0.0f, 0.0f)};
  plat::Matrix palette[4] = {Row0(0.02f, 0, 0.04f, 0), Row0(0, 0.06f, 0, 0), Row0(0.5f, 0.5f, 0.5f, 0),
                             Row0(0.5f, 0, 0.5f, 0)};
  // Textures of the two samplers (index into the fixture's, -1 none) and
  // the contents of each; `inPass` writes texture 0 after BeginPass,
  // `capture` copies the cleared back buffer into texture 1.
  int tex = 0, over = 1;
  std::vector<uint32_t> texels[3];
  bool inPass = false, capture = false;
};

class GlBackdropReuse : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    d = bwtest::OpenGlDevice(kW, kH, &why);
    ASSERT_NE(d, nullptr) << why;
    for (const std::string& text : {EffectText(kMain), EffectText(std::string("(") + kMain + ").brga")}) {
      effects.push_back(gltest::MakeEffect(d, text, "Flat"));
      ASSERT_NE(effects.back(), nullptr);
      effects.back()->SetTailUnread(effects.back()->GetParameterByName("Palette"));
    }
    // The texture coordinate as it is, the position's x and y for it, its u
    // alone, as the second coordinate, as the normal.
    const gpu::VertexElement position = gltest::Elements()[0];
    const gpu::VertexElement uvs[5] = {gltest::Elements()[1],
                                       {0, 0, gpu::DeclType::Float2, gpu::DeclUsage::TexCoord, 0},
                                       {0, 16, gpu::DeclType::Float1, gpu::DeclUsage::TexCoord, 0},
                                       {0, 16, gpu::DeclType::Float2, gpu::DeclUsage::TexCoord, 1},
                                       {0, 16, gpu::DeclType::Float2, gpu::DeclUsage::Normal, 0}};
    for (int i = 0; i < 5; ++i) {
      decls[i] = gpu::CreateVertexDeclaration(d, {position, uvs[i]});
      ASSERT_NE(decls[i], nullptr);
    }
    base.vertices = gltest::Quad(-0.6f, -0.6f, 0.6f, 0.6f, 0.4f);
    const std::vector<Vertex> b = gltest::Quad(-0.9f, -0.2f, 0.1f, 0.9f, 0.4f);
    base.vertices.insert(base.vertices.end(), b.begin(), b.end());
    vb = gltest::Buffer(d, base.vertices);
    // Probes drawn after the first draw, tested against the depth it left:
    // one behind it, one in front.
    std::vector<Vertex> probe = gltest::Quad(-1.0f, -1.0f, 0.0f, 1.0f, 0.5f);
    const std::vector<Vertex> front = gltest::Quad(0.0f, -1.0f, 1.0f, 1.0f, 0.2f);
    probe.insert(probe.end(), front.begin(), front.end());
    probes = gltest::Buffer(d, probe);
    for (uint32_t i = 0; i < 3; ++i) {
      base.texels[i] = gltest::Texels(16, 7 + i, i == 0 ? 0x40 : 0xFF);
      textures[i] = gltest::Texture(d, 4, 4, base.texels[i], i == 1 ? gpu::kUsageRenderTarget : 0);
      uploaded[i] = base.texels[i];
    }
    ASSERT_TRUE(vb && probes && textures[0] && textures[1] && textures[2]);
  }
  void TearDown() override {
    gpu::SetFirstDrawReuse(true);
    for (gpu::Effect* e : effects) gpu::ReleaseEffect(e);
    for (gpu::Texture* t : textures)
      if (t) t->Release();
    gpu::ReleaseVertexBuffer(vb);
    gpu::ReleaseVertexBuffer(probes);
    for (gpu::VertexDecl* decl : decls) gpu::ReleaseVertexDeclaration(decl);
    if (d) gpu::DestroyDevice(d);
  }

  void Write(const Inputs& in, int i) {
    if (uploaded[i] == in.texels[i]) return;
    gltest::Upload(d, textures[i], in.texels[i]);
    uploaded[i] = in.texels[i];
  }

  // One frame: the clears, the first draw, the probes; its pixels.
  std::vector<uint32_t> Frame(const Inputs& in) {
    Clears(in);
    EXPECT_TRUE(d->BeginScene());
    Draw(in);
    Probes();
    EXPECT_TRUE(d->EndScene());
    return gltest::Pixels(d);
  }

  void Clears(const Inputs& in) {
    EXPECT_TRUE(d->SetViewport(kWhole));
    EXPECT_TRUE(d->Clear(gpu::kClearTarget | gpu::kClearZBuffer, in.clearColour, in.clearZ, 0));
    if (in.corner) {
      EXPECT_TRUE(d->SetViewport(in.cornerArea));
      EXPECT_TRUE(d->Clear(in.cornerFlags, in.cornerColour, in.cornerZ, 0));
    }
  }

  // A corner of the back buffer copied into texture 1.
  void CaptureCorner() {
    gpu::Surface* back = gpu::GetBackBuffer(d);
    gpu::Surface* level = textures[1]->GetSurfaceLevel(0);
    const gpu::Rect corner{4, 2, 24, 22};
    EXPECT_TRUE(gpu::StretchRect(d, back, &corner, level, nullptr));
    level->Release();
    back->Release();
    uploaded[1].clear();
  }

  // The draw through its pass; `inside` runs between BeginPass and the draw.
  void Draw(const Inputs& in, const std::function<void()>& inside = {}) {
    EXPECT_TRUE(d->SetViewport(in.viewport));
    for (int s = 0; s < 9; ++s) gpu::SetRenderState(d, gpu::RenderState(s), in.states[s]);
    if (in.vertices != uploadedVertices) {
      gltest::Fill(vb, in.vertices);
      uploadedVertices = in.vertices;
    }
    for (int i = 0; i < 3; ++i)
      if (!(in.inPass && i == 0)) Write(in, i);
    if (in.capture) CaptureCorner();
    gpu::SetVertexDeclaration(d, decls[in.decl]);
    gpu::SetStreamSource(d, 0, vb, in.offset, in.stride);
    gpu::Effect* e = effects[size_t(in.effect)];
    auto param = [&](const char* name) { return e->GetParameterByName(name); };
    EXPECT_TRUE(e->SetVector(param("Tint"), &in.tint));
    EXPECT_TRUE(e->SetFloat(param("Gain"), in.gain));
    EXPECT_TRUE(e->SetMatrixArray(param("Mats"), in.mats, 2));
    // Entries past the first two are set, then left behind by a shorter set.
    EXPECT_TRUE(e->SetMatrixArray(param("Palette"), in.palette, 4));
    EXPECT_TRUE(e->SetMatrixArray(param("Palette"), in.palette, 2));
    EXPECT_TRUE(e->SetTexture(param("Tex"), in.tex < 0 ? nullptr : textures[in.tex]));
    EXPECT_TRUE(e->SetTexture(param("Over"), in.over < 0 ? nullptr : textures[in.over]));
    e->SetOneWeight(in.oneWeight);
    EXPECT_TRUE(e->SetTechnique(e->GetTechniqueByName(in.technique)));
    EXPECT_TRUE(e->Begin(nullptr, 0));
    EXPECT_TRUE(e->BeginPass(in.pass));
    if (in.inPass) Write(in, 0);
    if (inside) inside();
    EXPECT_TRUE(gpu::DrawPrimitive(d, gpu::PrimType::TriangleList, in.start, in.triangles));
    EXPECT_TRUE(e->EndPass());
    EXPECT_TRUE(e->End());
    e->SetOneWeight(false);
  }

  // Drawn after the first draw, tested against the depth it left.
  void Probes() {
    gpu::Effect* e = effects[0];
    EXPECT_TRUE(d->SetViewport(kWhole));
    const uint32_t probeStates[9] = {0, gpu::kBlendOne, gpu::kBlendZero, 1, 1, 0, 1, 0, gpu::kCullNone};
    for (int s = 0; s < 9; ++s) gpu::SetRenderState(d, gpu::RenderState(s), probeStates[s]);
    EXPECT_TRUE(e->SetTechnique(e->GetTechniqueByName("Other")));
    gltest::DrawPass(d, e, 3, decls[0], probes, 0, 4);
  }

  static constexpr plat::Viewport kWhole{0, 0, kW, kH, 0.0f, 1.0f};
  gpu::Device* d = nullptr;
  std::vector<gpu::Effect*> effects;
  gpu::VertexDecl* decls[5] = {};
  gpu::VertexBuffer *vb = nullptr, *probes = nullptr;
  gpu::Texture* textures[3] = {};
  std::vector<uint32_t> uploaded[3];
  std::vector<Vertex> uploadedVertices;
  Inputs base;
};

TEST_F(GlBackdropReuse, EveryInputOfTheFirstDrawIsPartOfItsKey) {
  using S = gpu::RenderState;
  auto state = [](S s, uint32_t v) { return [=](Inputs& in) { in.states[size_t(s)] = v; }; };
  struct Case {
    const char* what;
    std::function<void(Inputs&)> change;
    bool copied = false;  // the kept picture is still right
  } cases[] = {
      {"nothing", [](Inputs&) {}, true},
      {"clear colour", [](Inputs& in) { in.clearColour = 0xFF402010; }},
      {"clear depth", [](Inputs& in) { in.clearZ = 0.3f; }},
      {"no corner clear", [](Inputs& in) { in.corner = false; }},
      {"corner colour", [](Inputs& in) { in.cornerColour = 0xFF00FFFF; }},
      {"corner without depth", [](Inputs& in) { in.cornerFlags = gpu::kClearTarget; }},
      {"corner depth", [](Inputs& in) { in.cornerZ = 0.6f; }},
      {"corner x", [](Inputs& in) { in.cornerArea.x = 12; }},
      {"corner y", [](Inputs& in) { in.cornerArea.y = 10; }},
      {"corner width", [](Inputs& in) { in.cornerArea.width = 30; }},
      {"corner height", [](Inputs& in) { in.cornerArea.height = 24; }},
      {"viewport x", [](Inputs& in) { in.viewport.x = 8; }},
      {"viewport y", [](Inputs& in) { in.viewport.y = 6; }},
      {"viewport width", [](Inputs& in) { in.viewport.width = 40; }},
      {"viewport height", [](Inputs& in) { in.viewport.height = 30; }},
      {"viewport near depth", [](Inputs& in) { in.viewport.minZ = 0.3f; }},
      {"viewport far depth", [](Inputs& in) { in.viewport.maxZ = 0.4f; }},
      {"blending off", state(S::AlphaBlendEnable, 0)},
      {"source blend", state(S::SrcBlend, gpu::kBlendOne)},
      {"destination blend", state(S::DestBlend, gpu::kBlendOne)},
      {"depth test off", state(S::ZEnable, 0)},
      {"depth writes off", state(S::ZWriteEnable, 0)},
      {"cull counter-clockwise", state(S::CullMode, gpu::kCullCcw)},
      {"cull clockwise", state(S::CullMode, gpu::kCullCw)},
      {"a vertex moved", [](Inputs& in) { in.vertices[0].x = -0.9f; }},
      {"a texture coordinate", [](Inputs& in) { in.vertices[3].u = 0.5f; }},
      {"stream offset", [](Inputs& in) { in.offset = 6 * gltest::kStride; }},
      {"stream stride", [](Inputs& in) { in.stride = 2 * gltest::kStride; }},
      {"first vertex", [](Inputs& in) { in.start = 6; }},
      {"triangle count", [](Inputs& in) { in.triangles = 1; }},
      {"declared offset", [](Inputs& in) { in.decl = 1; }},
      {"declared type", [](Inputs& in) { in.decl = 2; }},
      {"declared usage index", [](Inputs& in) { in.decl = 3; }},
      {"declared usage", [](Inputs& in) { in.decl = 4; }},
      {"another pass", [](Inputs& in) { in.pass = 1; }},
      {"another technique", [](Inputs& in) { in.technique = "Other"; }},
      {"another effect", [](Inputs& in) { in.effect = 1; }},
      {"one-weight build", [](Inputs& in) { in.oneWeight = true; }},
      {"float4", [](Inputs& in) { in.tint.y = 0.3f; }},
      {"float", [](Inputs& in) { in.gain = 0.5f; }},
      {"matrix", [](Inputs& in) { in.mats[0].m[3][0] = 0.25f; }},
      {"second matrix of an array", [](Inputs& in) { in.mats[1].m[0][2] = 0.3f; }},
      {"last palette entry set", [](Inputs& in) { in.palette[1].m[0][0] = 0.3f; }},
      {"palette entry past those set", [](Inputs& in) { in.palette[3].m[0][1] = 0.9f; }, true},
      {"first texture's contents", [](Inputs& in) { in.texels[0][5] ^= 0x00FF00FFu; }},
      {"second texture's contents", [](Inputs& in) { in.texels[1][5] ^= 0x00FFFF00u; }},
      {"second texture copied into", [](Inputs& in) { in.capture = true; }},
      {"another texture", [](Inputs& in) { in.tex = 2; }},
      {"no texture", [](Inputs& in) { in.over = -1; }},
      {"contents written inside the pass",
       [](Inputs& in) {
         in.texels[0][6] ^= 0x00FFFFFFu;
         in.inPass = true;
       }},
  };
  const std::vector<uint32_t> before = Frame(base);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gpu::SetFirstDrawReuse(true);
    Frame(base);
    Frame(base);  // the repeat: kept (or copied, once kept)
    Inputs in = base;
    c.change(in);
    const uint64_t copies = gpu::FirstDrawsReused(d);
    const std::vector<uint32_t> fast = Frame(in);
    EXPECT_EQ(gpu::FirstDrawsReused(d) - copies, c.copied ? 1u : 0u);
    gpu::SetFirstDrawReuse(false);
    const std::vector<uint32_t> plain = Frame(in);
    ASSERT_EQ(plain.size(), size_t(kW) * kH);
    EXPECT_EQ(gltest::Differ(fast, plain), 0u);
    // The change shows, so a copy of the kept picture would be wrong.
    if (!c.copied) {
      EXPECT_NE(gltest::Differ(plain, before), 0u);
    }
  }
}

// Frames whose first draw and its clears repeat while what lies under that
// draw does not: the draw must never be copied over it.
TEST_F(GlBackdropReuse, OnlyADrawOverWholeClearsIsKept) {
  gpu::Sprite* sprite = gpu::CreateSprite(d);
  ASSERT_NE(sprite, nullptr);
  // Sprites somewhere else each frame.
  auto sprites = [&](int k) {
    EXPECT_TRUE(sprite->Begin(gpu::kSpriteAlphaBlend));
    const plat::Vec3 at{float(10 + 7 * (k % 2)), 12, 0};
    EXPECT_TRUE(sprite->Draw(textures[2], nullptr, nullptr, &at, 0xFFFFFFFF));
    EXPECT_TRUE(sprite->End());
  };
  const plat::Viewport lowerHalf{0, kH / 2, kW, kH / 2, 0.0f, 1.0f};
  const struct Shape {
    const char* what;
    std::function<void(int)> frame;
  } shapes[] = {
      {"sprites before it",
       [&](int k) {
         Clears(base);
         sprites(k);
         Draw(base);
       }},
      {"sprites before a clear of half the target",
       [&](int k) {
         Clears(base);
         sprites(k);
         EXPECT_TRUE(d->SetViewport(lowerHalf));
         EXPECT_TRUE(d->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1.0f, 0));
         Draw(base);
       }},
      {"a whole clear of colour alone over the last frame's depth",
       [&](int k) {
         EXPECT_TRUE(d->SetViewport(kWhole));
         EXPECT_TRUE(d->Clear(gpu::kClearTarget, base.clearColour, 1.0f, 0));
         Draw(base);
         EXPECT_TRUE(d->Clear(gpu::kClearZBuffer, 0, k % 2 ? 0.3f : 1.0f, 0));
       }},
      {"its pass begun before the clears, with other values each frame",
       [&](int k) {
         Inputs in = base;
         in.gain = k % 2 ? 0.4f : 0.8f;
         Draw(in, [&] {
           Clears(base);
           EXPECT_TRUE(d->SetViewport(base.viewport));
         });
       }},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.what);
    std::vector<uint32_t> px[2][5];
    for (int reuse = 0; reuse < 2; ++reuse) {
      gpu::SetFirstDrawReuse(reuse != 0);
      EXPECT_TRUE(d->SetViewport(kWhole));
      EXPECT_TRUE(d->Clear(gpu::kClearZBuffer, 0, 1.0f, 0));
      for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(d->BeginScene());
        s.frame(k);
        EXPECT_TRUE(d->EndScene());
        px[reuse][k] = gltest::Pixels(d);
      }
    }
    EXPECT_NE(gltest::Differ(px[0][3], px[0][4]), 0u);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(gltest::Differ(px[1][k], px[0][k]), 0u) << "frame " << k;
  }
  delete sprite;
}

// The clears before a first draw are put off while the draw may still be
// copied back over them; whatever uses the back buffer before any draw
// must find them done: read back, copied into a texture, drawn on by
// sprites, presented. After frames that kept a picture, each use gives what
// it gives with the shortcut off.
TEST_F(GlBackdropReuse, ClearsPutOffAreDoneBeforeAnyOtherUse) {
  gpu::Sprite* sprite = gpu::CreateSprite(d);
  ASSERT_NE(sprite, nullptr);
  Inputs in = base;
  in.clearColour = 0xFF104020;
  const struct Use {
    const char* what;
    std::function<std::vector<uint32_t>()> after;
  } uses[] = {
      {"read back", [&] { return gltest::Pixels(d); }},
      {"copied into a texture",
       [&] {
         CaptureCorner();
         std::vector<uint32_t> texels;
         EXPECT_TRUE(gpu::ReadTexture(textures[1], texels));
         return texels;
       }},
      {"sprites drawn",
       [&] {
         EXPECT_TRUE(d->SetViewport(kWhole));
         EXPECT_TRUE(sprite->Begin(gpu::kSpriteAlphaBlend));
         const plat::Vec3 at{30, 20, 0};
         EXPECT_TRUE(sprite->Draw(textures[2], nullptr, nullptr, &at, 0xFFFFFFFF));
         EXPECT_TRUE(sprite->End());
         return gltest::Pixels(d);
       }},
      {"presented, then read back",
       [&] {
         EXPECT_TRUE(d->Present(nullptr, nullptr));
         return gltest::Pixels(d);
       }},
  };
  for (const Use& u : uses) {
    SCOPED_TRACE(u.what);
    std::vector<uint32_t> got[2];
    for (int reuse = 0; reuse < 2; ++reuse) {
      gpu::SetFirstDrawReuse(reuse != 0);
      Frame(base);
      Frame(base);  // kept: the next clears are put off
      EXPECT_TRUE(d->BeginScene());
      Clears(in);
      got[reuse] = u.after();
      EXPECT_TRUE(d->EndScene());
    }
    EXPECT_EQ(gltest::Differ(got[1], got[0]), 0u);
  }
  // Read back at once: the new clear colour, and the corner's.
  gpu::SetFirstDrawReuse(true);
  Frame(base);
  Frame(base);
  Clears(in);
  const std::vector<uint32_t> px = gltest::Pixels(d);
  ASSERT_EQ(px.size(), size_t(kW) * kH);
  EXPECT_EQ(px[0], in.clearColour);
  EXPECT_EQ(px[size_t(in.cornerArea.y + 2) * kW + size_t(in.cornerArea.x + 2)], in.cornerColour);
  delete sprite;
}

}  // namespace
