// A vertex buffer keeps, per range it draws, the element buffer that names
// each repeated vertex by its first copy. Each draw below differs from the
// first in one part of that key (or follows new contents): drawn with the
// kept element buffers it must look as drawn vertex by vertex.
#include "tests/platform/gl_draw.h"

namespace {

using gltest::Vertex;

// A quad as two triangles (a b c) (c b d): the second repeats two vertices
// of the first, and every other vertex, from the first on, makes a
// triangle of its own.
std::vector<Vertex> Quad(float x0, float y0, float x1, float y1) {
  const Vertex a{x0, y0, 0, 1, 0, 1}, b{x1, y0, 0, 1, 1, 1}, c{x0, y1, 0, 1, 0, 0}, d{x1, y1, 0, 1, 1, 0};
  return {a, b, c, c, b, d};
}

TEST(GlSharedVertices, EveryPartOfTheRangeAndTheContentsKeyTheElementBuffer) {
  std::string why;
  gpu::Device* d = bwtest::OpenGlDevice(64, 64, &why);
  ASSERT_NE(d, nullptr) << why;
  gpu::Effect* e = gltest::UvEffect(d);
  std::vector<Vertex> first = Quad(-0.9f, -0.9f, 0.1f, 0.1f), second = Quad(-0.2f, -0.3f, 0.9f, 0.8f);
  first.insert(first.end(), second.begin(), second.end());
  // The repeat of c in the first quad moved to a texture coordinate of its
  // own: the same position, another vertex.
  std::vector<Vertex> rewritten = first;
  rewritten[3].u = 0.5f;
  gpu::VertexBuffer* vb = gltest::Buffer(d, first);
  gpu::VertexDecl* decl = gpu::CreateVertexDeclaration(d, gltest::Elements());
  ASSERT_TRUE(e && vb && decl);
  const uint32_t s = gltest::kStride;
  const struct Step {
    const char* what;
    uint32_t offset, stride, first, count;
    const std::vector<Vertex>* contents;  // written before the draw
  } steps[] = {
      {"the first quad", 0, s, 0, 6, nullptr},
      {"from another vertex", 0, s, 6, 6, nullptr},
      {"from another offset", 3 * s, s, 0, 6, nullptr},
      {"with another stride", 0, 2 * s, 0, 6, nullptr},
      {"more vertices", 0, s, 0, 12, nullptr},
      {"the first quad again", 0, s, 0, 6, nullptr},
      {"new contents", 0, s, 0, 6, &rewritten},
  };
  auto draw = [&](const Step& st) {
    if (st.contents) gltest::Fill(vb, *st.contents);
    EXPECT_TRUE(d->Clear(gpu::kClearTarget | gpu::kClearZBuffer, 0xFF000000u, 1.0f, 0));
    EXPECT_TRUE(d->BeginScene());
    gltest::DrawPass(d, e, 0, decl, vb, st.first, st.count / 3, st.offset, st.stride);
    EXPECT_TRUE(d->EndScene());
    return gltest::Pixels(d);
  };
  std::vector<std::vector<uint32_t>> plain;
  gpu::SetSharedVertices(false);
  for (const Step& st : steps) plain.push_back(draw(st));
  gpu::SetSharedVertices(true);
  gltest::Fill(vb, first);
  const std::vector<uint32_t> black(64 * 64, 0xFF000000u);
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(steps[i].what);
    const std::vector<uint32_t> shared = draw(steps[i]);
    EXPECT_NE(gltest::Differ(plain[i], black), 0u);
    EXPECT_EQ(gltest::Differ(shared, plain[i]), 0u);
  }
  EXPECT_NE(vb->SharedIndices(0, s, 0, 6), 0u);  // the repeats did go through an element buffer
  gpu::ReleaseVertexDeclaration(decl);
  gpu::ReleaseVertexBuffer(vb);
  gpu::ReleaseEffect(e);
  gpu::DestroyDevice(d);
}

}  // namespace
