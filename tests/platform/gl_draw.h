// Small GL scenes for the device's own tests: a device, vertex buffers of
// clip-space quads, textures filled through staging, and the pixels read
// back.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "platform/gpu_effect.h"
#include "platform/gpu_gl.h"
#include "platform/gpu_texture.h"
#include "platform/gpu_vertex.h"
#include "tests/support/gl_device.h"

namespace gltest {

// Clip-space position (D3D depth, 0 near, 1 far) and a texture coordinate.
struct Vertex {
  float x, y, z, w, u, v;
  bool operator==(const Vertex&) const = default;
};
constexpr uint32_t kStride = sizeof(Vertex);

inline const std::vector<gpu::VertexElement>& Elements() {
  static const std::vector<gpu::VertexElement> e = {
      {0, 0, gpu::DeclType::Float4, gpu::DeclUsage::Position, 0},
      {0, 16, gpu::DeclType::Float2, gpu::DeclUsage::TexCoord, 0},
  };
  return e;
}

// Two triangles over x0..x1, y0..y1 (y up) at depth z, textured 0..1; they
// share a diagonal and are wound opposite ways.
inline std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, float z) {
  const Vertex a{x0, y0, z, 1, 0, 1}, b{x1, y0, z, 1, 1, 1}, c{x0, y1, z, 1, 0, 0}, d{x1, y1, z, 1, 1, 0};
  return {a, b, c, b, c, d};
}

// Vertex code of a pass: positions through `place` (GLSL of a_Position),
// D3D depth made GL's, the texture coordinate handed on as v_Uv; the
// one-weight build adds `oneWeight`.
inline std::string VertexCode(const std::string& place, const std::string& oneWeight = "") {
  std::string code = "vertex\nout vec2 v_Uv;\nvoid main() {\n  vec4 p = " + place +
                     ";\n  gl_Position = vec4(p.xy, 2.0 * p.z - p.w, p.w);\n  v_Uv = a_TexCoord0.xy;\n";
  if (!oneWeight.empty()) code += "#ifdef BW_ONE_WEIGHT\n  " + oneWeight + "\n#endif\n";
  return code + "}\nend\n";
}

// A pass of an effect text: its states lines, its vertex code, and the
// colour its fragment code gives (GLSL of v_Uv and the parameters).
inline std::string PassText(int number, const std::string& states, const std::string& vertex,
                            const std::string& colour) {
  return "pass " + std::to_string(number) + "\n" + states + vertex +
         "fragment\nin vec2 v_Uv;\nvoid main() { out_Color = " + colour + "; }\nend\n";
}

// The effect of the text, its technique set.
inline gpu::Effect* MakeEffect(gpu::Device* d, const std::string& text, const char* technique) {
  std::string errors;
  gpu::Effect* e = gpu::CreateEffect(d, text.data(), text.size(), &errors);
  EXPECT_NE(e, nullptr) << errors;
  if (e) {
    EXPECT_TRUE(e->SetTechnique(e->GetTechniqueByName(technique)));
  }
  return e;
}

// An effect whose pass 0 draws the positions as they are, coloured by
// their texture coordinate, with no culling and no depth test.
inline gpu::Effect* UvEffect(gpu::Device* d) {
  return MakeEffect(d,
                    "bwfx 1\ntechnique T\n" +
                        PassText(0, "state cull none\nstate zenable off\nstate blend off\n",
                                 VertexCode("a_Position"), "vec4(v_Uv, 0.5, 1.0)"),
                    "T");
}

// Draws `triangles` from vertex `first` of the stream through one pass.
inline void DrawPass(gpu::Device* d, gpu::Effect* e, uint32_t pass, gpu::VertexDecl* decl, gpu::VertexBuffer* vb,
                     uint32_t first, uint32_t triangles, uint32_t offset = 0, uint32_t stride = kStride) {
  gpu::SetVertexDeclaration(d, decl);
  gpu::SetStreamSource(d, 0, vb, offset, stride);
  EXPECT_TRUE(e->Begin(nullptr, 0));
  EXPECT_TRUE(e->BeginPass(pass));
  EXPECT_TRUE(gpu::DrawPrimitive(d, gpu::PrimType::TriangleList, first, triangles));
  EXPECT_TRUE(e->EndPass());
  EXPECT_TRUE(e->End());
}

inline void Fill(gpu::VertexBuffer* vb, const std::vector<Vertex>& v) {
  void* p = nullptr;
  ASSERT_TRUE(vb->Lock(0, 0, &p));
  std::memcpy(p, v.data(), v.size() * sizeof(Vertex));
  ASSERT_TRUE(vb->Unlock());
}

inline gpu::VertexBuffer* Buffer(gpu::Device* d, const std::vector<Vertex>& v) {
  gpu::VertexBuffer* vb = gpu::CreateVertexBuffer(d, uint32_t(v.size() * sizeof(Vertex)), gpu::kUsageWriteOnly);
  if (vb) Fill(vb, v);
  return vb;
}

// w x h texels, A8R8G8B8, top row first, through a staging texture.
inline void Upload(gpu::Device* d, gpu::Texture* t, const std::vector<uint32_t>& texels) {
  gpu::Texture* stage =
      gpu::CreateTexture(d, t->Width(), t->Height(), 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem);
  ASSERT_NE(stage, nullptr);
  gpu::LockedRect lr;
  ASSERT_TRUE(stage->LockRect(&lr));
  for (uint32_t y = 0; y < t->Height(); ++y)
    std::memcpy(static_cast<uint8_t*>(lr.bits) + size_t(y) * size_t(lr.pitch), &texels[size_t(y) * t->Width()],
                size_t(t->Width()) * 4);
  stage->UnlockRect();
  EXPECT_TRUE(gpu::UpdateTexture(d, stage, t));
  stage->Release();
}

inline gpu::Texture* Texture(gpu::Device* d, uint32_t w, uint32_t h, const std::vector<uint32_t>& texels,
                             uint32_t usage = 0) {
  gpu::Texture* t = gpu::CreateTexture(d, w, h, 1, usage, gpu::Format::A8R8G8B8, gpu::Pool::Default);
  if (t) Upload(d, t, texels);
  return t;
}

// Texels of every colour channel varied, alpha from `alpha` upwards.
inline std::vector<uint32_t> Texels(size_t n, uint32_t seed, uint32_t alpha = 0xFF) {
  std::vector<uint32_t> t(n);
  for (auto& p : t) {
    seed = seed * 1664525u + 1013904223u;
    const uint32_t a = alpha + ((seed >> 4) & 0xFF) * (0xFF - alpha) / 0xFF;
    p = (a << 24) | ((seed >> 8) & 0xFFFFFF);
  }
  return t;
}

inline std::vector<uint32_t> Pixels(gpu::Device* d) {
  std::vector<uint32_t> px;
  EXPECT_TRUE(d->ReadBackBuffer(px));
  return px;
}

inline size_t Differ(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t n = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

}  // namespace gltest
