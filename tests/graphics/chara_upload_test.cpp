// Texture and vertex upload on the recording device.
#include <cstring>

#include "graphics/chara_upload.h"
#include "platform/gpu_texture.h"
#include "platform/gpu_vertex.h"
#include "tests/graphics/chara_fixture.h"

namespace {

using charatest::CharaTest;

DX9_CLurTex* Tex(const char* name, uint32_t w, uint32_t h) {
  auto* t = new DX9_CLurTex;
  t->Name = name;
  t->Width = w;
  t->Height = h;
  t->BytesPerPixel = 4;
  t->Pixels.assign(size_t(w) * h * 4, 0x11);
  return t;
}

int RunTextures(gpu::Device* d, DX9_CModel* m) {
  SetupTextureUpload(d, m);
  int32_t s = 0, steps = 0;
  do {
    s = DX9_CLurTex::UploadStep();
    ++steps;
  } while (s != 6 && steps < 1000);
  return steps;
}

class UploadTest : public CharaTest {};

TEST_F(UploadTest, TexturePixelsSwapRedAndBlueAcrossAWidePitch) {
  DX9_CModel m("m");
  auto* t = Tex("t", 2, 1);
  t->Pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  m.Textures.push_back(t);
  RunTextures(device.get(), &m);
  ASSERT_NE(t->Texture, nullptr);
  const auto& texels = t->Texture->RecorderTexels();
  ASSERT_EQ(texels.size(), 2u);
  uint8_t bytes[8];
  std::memcpy(bytes, texels.data(), 8);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));

  // The same copy into rows wider than the texels leaves the padding alone.
  std::vector<uint8_t> rows(2 * 16, 0xEE);
  auto* t2 = Tex("t2", 2, 2);
  t2->Pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  CopyTexturePixels(*t2, rows.data(), 16);
  EXPECT_EQ(rows[8], 0xEE);
  EXPECT_EQ(rows[16], 11);
  EXPECT_EQ(rows[23], 16);
  delete t2;
}

TEST_F(UploadTest, ZeroSizedEntryStopsTheStage) {
  DX9_CModel m("m");
  m.Textures = {Tex("a", 16, 16), Tex("b", 0, 8), Tex("c", 32, 32)};
  RunTextures(device.get(), &m);
  EXPECT_NE(m.Textures[0]->Texture, nullptr);
  EXPECT_EQ(m.Textures[1]->Texture, nullptr);
  EXPECT_EQ(m.Textures[2]->Texture, nullptr);
}

TEST_F(UploadTest, FailureAtEachStepEndsTheStageWithItsMessage) {
  struct Case {
    const char* step;
    const char* message;
  } cases[] = {{"CreateTexture", "Error!! : DX9_CLurTex( CLTID_CREATE1 )"},
               {"CreateTextureSysMem", "Error!! : DX9_CLurTex( CLTID_CREATE2 )"},
               {"LockRect", "Error!! : DX9_CLurTex( CLTID_COPY )"}};
  for (const auto& c : cases) {
    boxes.Clear();
    device->ClearFailures();
    DX9_CModel m("m");
    m.Textures = {Tex("a", 4, 4), Tex("b", 4, 4)};
    SetupTextureUpload(device.get(), &m);
    // The first entry goes through; the failure hits the second.
    int32_t s = 0;
    for (int i = 0; i < 6; ++i) s = DX9_CLurTex::UploadStep();
    ASSERT_EQ(s, 1);
    device->FailStep(c.step);
    for (int i = 0; i < 20 && s != 6; ++i) s = DX9_CLurTex::UploadStep();
    EXPECT_EQ(s, 6);
    EXPECT_NE(m.Textures[0]->Texture, nullptr) << c.step;
    EXPECT_EQ(m.Textures[1]->Texture, nullptr) << c.step;
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
  }
}

TEST_F(UploadTest, ModelTextureLookup) {
  DX9_CModel m("m");
  m.Textures = {Tex("a", 2, 2), Tex("dup", 2, 2), Tex("dup", 2, 2)};
  RunTextures(device.get(), &m);
  EXPECT_EQ(GetModelTexture(""), nullptr);
  EXPECT_TRUE(boxes.Entries().empty());
  EXPECT_EQ(GetModelTexture("dup"), m.Textures[1]->Texture);
  EXPECT_EQ(GetModelTexture("nope"), nullptr);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"0107: 該当するテクスチャがありません。'nope'"});
}

struct Vertex {
  float uv[2], pad0[2], w[4], s[4], n[3], pad1, p[3], pad2;
};
static_assert(sizeof(Vertex) == 80);

std::vector<Vertex> Vertices(const gpu::VertexBuffer* vb) {
  std::vector<Vertex> v(vb->Size() / 80);
  std::memcpy(v.data(), vb->Contents().data(), v.size() * 80);
  return v;
}

// A mesh of 12 faces whose corners walk the position, normal and uv lists.
DX9_CMesh* Mesh() {
  auto* mesh = new DX9_CMesh;
  for (int i = 0; i < 36; ++i) {
    mesh->Positions.push_back({float(i), 0, 0});
    mesh->Normals.push_back({0, float(i), 0});
    mesh->TexCoords.push_back({float(i), -float(i)});
    mesh->Skins.push_back({});
  }
  for (uint32_t f = 0; f < 12; ++f) {
    MeshFace face;
    for (uint32_t c = 0; c < 3; ++c) face.Corner[c][0] = face.Corner[c][1] = face.Corner[c][2] = f * 3 + c;
    mesh->Faces.push_back(face);
  }
  return mesh;
}

DX9_CMeshPart* Part(int first, int last, uint32_t triangles, std::vector<int32_t> palette) {
  auto* p = new DX9_CMeshPart;
  p->FirstFace = first;
  p->LastFace = last;
  p->TriangleCount = triangles;
  p->Palette = std::move(palette);
  return p;
}

void RunVertices(gpu::Device* d, DX9_CModel* m) {
  SetupVertexUpload(d, m);
  int32_t s = 0;
  for (int i = 0; i < 1000 && s != 6; ++i) s = DX9_CModel::UploadVertexStep();
  ASSERT_EQ(s, 6);
}

TEST_F(UploadTest, VertexFillLayoutSkinsAndRanges) {
  DX9_CModel m("m");
  DX9_CMesh* mesh = Mesh();
  m.Meshes.push_back(mesh);
  // Six skin entries: only the first four, unnormalised; bone 9 is not in
  // the palette and bone 7 appears twice (the last slot wins).
  mesh->Skins[30] = {{7, 0.5f}, {9, 0.25f}, {3, 0.125f}, {7, 0.5f}, {3, 9.0f}, {3, 9.0f}};
  mesh->Faces[11].Corner[2][1] = 999;  // normal index outside the mesh
  mesh->Parts = {Part(10, 11, 2, {3, 7, 5, 7}), Part(10, 10, 1, {}), Part(0, 11, 2, {}),
                 Part(-3, 0, 4, {})};
  RunVertices(device.get(), &m);

  const DX9_CMeshPart* p = mesh->Parts[0];
  ASSERT_NE(p->VertexBuffer, nullptr);
  EXPECT_EQ(p->VertexBuffer->Size(), 480u);
  auto v = Vertices(p->VertexBuffer);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0].p[0], 30.0f);
  EXPECT_EQ(v[0].n[1], 30.0f);
  EXPECT_EQ(v[0].uv[1], -30.0f);
  EXPECT_EQ(std::vector<float>(v[0].w, v[0].w + 4), (std::vector<float>{0.5f, 0.25f, 0.125f, 0.5f}));
  EXPECT_EQ(std::vector<float>(v[0].s, v[0].s + 4), (std::vector<float>{3, -1, 0, 3}));
  EXPECT_EQ(v[1].w[0], 0.0f);  // an empty skin list under a palette: all zero
  EXPECT_EQ(v[5].p[0], 35.0f);
  EXPECT_EQ(v[5].n[1], 0.0f);  // out-of-range index gives zero
  EXPECT_EQ(v[0].pad0[0], 0.0f);
  EXPECT_EQ(v[0].pad2, 0.0f);

  // Empty palette: weights (1,0,0,0) and slots 0 whatever the skins say.
  v = Vertices(mesh->Parts[1]->VertexBuffer);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(std::vector<float>(v[0].w, v[0].w + 4), (std::vector<float>{1, 0, 0, 0}));
  EXPECT_EQ(std::vector<float>(v[0].s, v[0].s + 4), (std::vector<float>{0, 0, 0, 0}));

  // A face range longer than TriangleCount stops at the buffer's end.
  v = Vertices(mesh->Parts[2]->VertexBuffer);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[5].p[0], 5.0f);
  // Faces before the mesh start stay zero; the buffer holds its count.
  v = Vertices(mesh->Parts[3]->VertexBuffer);
  ASSERT_EQ(v.size(), 12u);
  EXPECT_EQ(v[8].w[0], 0.0f);
  EXPECT_EQ(v[9].p[0], 0.0f);
  EXPECT_EQ(v[10].p[0], 1.0f);
}

// A part is marked one-weight (drawn by the skinning that reads one
// matrix) only when every vertex written has its weights after the first
// at 0.
TEST_F(UploadTest, OneWeightMarksPartsWhoseVerticesFollowOneBone) {
  const struct {
    const char* what;
    std::vector<int32_t> palette;
    std::vector<SkinWeight> skin;  // of position 31 (face 10, corner 1)
    bool oneWeight;
  } cases[] = {
      {"no palette", {}, {{3, 0.5f}, {7, 0.5f}}, true},
      {"one bone", {3, 7}, {{7, 1.0f}}, true},
      {"one bone, scaled", {3, 7}, {{7, 0.25f}}, true},
      {"a second bone at weight 0", {3, 7}, {{7, 1.0f}, {3, 0.0f}}, true},
      {"no skin entries", {3, 7}, {}, true},
      {"two bones", {3, 7}, {{7, 0.75f}, {3, 0.25f}}, false},
      {"third bone only", {3, 7}, {{7, 1.0f}, {3, 0.0f}, {3, 0.5f}}, false},
      {"fourth bone only", {3, 7}, {{7, 1.0f}, {3, 0.0f}, {3, 0.0f}, {3, 1e-30f}}, false},
      {"a fifth entry is never read", {3, 7}, {{7, 1.0f}, {3, 0}, {3, 0}, {3, 0}, {3, 0.5f}}, true},
  };
  for (const auto& c : cases) {
    DX9_CModel m("m");
    DX9_CMesh* mesh = Mesh();
    m.Meshes.push_back(mesh);
    mesh->Skins[31] = c.skin;
    // Faces 10-11, and face 0 whose positions have no skin entries.
    mesh->Parts = {Part(10, 11, 2, c.palette), Part(0, 0, 1, c.palette)};
    RunVertices(device.get(), &m);
    ASSERT_NE(mesh->Parts[0]->VertexBuffer, nullptr) << c.what;
    EXPECT_EQ(mesh->Parts[0]->OneWeight, c.oneWeight) << c.what;
    EXPECT_TRUE(mesh->Parts[1]->OneWeight) << c.what;
  }
}

// A part's bound holds, per palette slot, the positions of the vertices
// that take some of that slot's matrix, and the range of the vertices'
// weight sums; a weight below 0 or a position that is not a number leaves it
// unknown (drawn wherever it is).
TEST_F(UploadTest, BoundHoldsEverySlotsPositionsAndTheWeightSums) {
  const struct {
    const char* what;
    std::vector<int32_t> palette;
    std::vector<SkinWeight> skin;  // of position 31 (face 10, corner 1); the rest follow bone 7
    bool known;
    uint16_t slots;
    float lo0, hi0;  // slot 0's x range, when it is read
    float minSum;
  } cases[] = {
      {"one bone", {3, 7}, {{7, 1.0f}}, true, 2, 0, 0, 1},
      {"two bones", {3, 7}, {{3, 0.25f}, {7, 0.75f}}, true, 3, 31, 31, 1},
      {"a second bone at weight 0", {3, 7}, {{7, 1.0f}, {3, 0.0f}}, true, 2, 0, 0, 1},
      {"scaled", {3, 7}, {{7, 0.25f}}, true, 2, 0, 0, 0.25f},
      {"no skin entries", {3, 7}, {}, true, 2, 0, 0, 0},
      {"a bone not in the palette", {3, 7}, {{9, 1.0f}}, true, 2, 0, 0, 0},
      {"a weight below 0", {3, 7}, {{7, 1.5f}, {3, -0.5f}}, false, 3, 31, 31, 1},
      {"no palette", {}, {{3, 0.5f}, {7, 0.5f}}, true, 1, 30, 35, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DX9_CModel m("m");
    DX9_CMesh* mesh = Mesh();
    m.Meshes.push_back(mesh);
    for (int i = 30; i < 36; ++i) mesh->Skins[size_t(i)] = {{7, 1.0f}};
    mesh->Skins[31] = c.skin;
    mesh->Parts = {Part(10, 11, 2, c.palette)};
    RunVertices(device.get(), &m);
    const PartBound& b = mesh->Parts[0]->Bound;
    EXPECT_EQ(b.known, c.known);
    if (!c.known) continue;
    EXPECT_EQ(b.slots, c.slots);
    if (!c.palette.empty()) {  // slot 1, bone 7: positions 30 to 35 (31 among them)
      EXPECT_EQ(b.lo[1].x, 30.0f);
      EXPECT_EQ(b.hi[1].x, 35.0f);
    }
    if (c.slots & 1) {
      EXPECT_EQ(b.lo[0].x, c.lo0);
      EXPECT_EQ(b.hi[0].x, c.hi0);
    }
    EXPECT_EQ(b.minSum, c.minSum);
    EXPECT_EQ(b.maxSum, 1.0f);
  }
  // A position that is not a number.
  DX9_CModel m("m");
  DX9_CMesh* mesh = Mesh();
  m.Meshes.push_back(mesh);
  mesh->Positions[32].y = NAN;
  mesh->Parts = {Part(10, 11, 2, {})};
  RunVertices(device.get(), &m);
  EXPECT_FALSE(mesh->Parts[0]->Bound.known);
}

TEST_F(UploadTest, VertexBufferFailureEndsTheStageSilently) {
  DX9_CModel m("m");
  DX9_CMesh* mesh = Mesh();
  m.Meshes.push_back(mesh);
  mesh->Parts = {Part(0, 0, 1, {}), Part(1, 1, 1, {}), Part(2, 2, 0, {}), Part(3, 3, 1, {})};
  RunVertices(device.get(), &m);
  EXPECT_NE(mesh->Parts[0]->VertexBuffer, nullptr);
  EXPECT_NE(mesh->Parts[1]->VertexBuffer, nullptr);
  EXPECT_EQ(mesh->Parts[2]->VertexBuffer, nullptr);  // 0 triangles: no buffer
  EXPECT_EQ(mesh->Parts[3]->VertexBuffer, nullptr);  // and none after it

  DX9_CModel m2("m2");
  DX9_CMesh* mesh2 = Mesh();
  m2.Meshes.push_back(mesh2);
  mesh2->Parts = {Part(0, 0, 1, {}), Part(1, 1, 1, {})};
  device->FailStep("VB.Lock");
  RunVertices(device.get(), &m2);
  EXPECT_EQ(mesh2->Parts[0]->VertexBuffer, nullptr);
  EXPECT_EQ(mesh2->Parts[1]->VertexBuffer, nullptr);
  EXPECT_TRUE(boxes.Entries().empty());
}

}  // namespace
