// Texture and vertex-buffer upload of the model being loaded, one small
// step per call so the loader can stop between any two.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/chara_mgr.h"
#include "graphics/chara_msg.h"
#include "graphics/chara_upload.h"
#include "platform/gpu_texture.h"
#include "platform/gpu_vertex.h"

namespace {

// Working state of the texture stage, kept between calls because each call runs a single state.
// State 1 picks an entry, 2 and 3 create its two textures, 4 fills the staging one, 5 hands the
// result over and goes back to 1. State 6 ends the stage and is never left without a new setup.
struct TextureUpload {
  int32_t state = 0;
  gpu::Device* device = nullptr;
  DX9_CModel* model = nullptr;
  int32_t index = 0;
  gpu::Texture* texture = nullptr;  // default pool, being built
  gpu::Texture* staging = nullptr;
  uint32_t width = 0, height = 0;
};

// The mesh and part cursors select the work, while curMesh and curPart only borrow from the model.
// The buffer belongs to this record just from state 4 to state 5, after which the part holds it.
struct VertexUpload {
  int32_t state = 0;
  gpu::Device* device = nullptr;
  DX9_CModel* model = nullptr;
  int32_t mesh = 0, part = 0;
  gpu::VertexBuffer* buffer = nullptr;
  uint32_t size = 0;
  DX9_CMesh* curMesh = nullptr;
  DX9_CMeshPart* curPart = nullptr;
};

TextureUpload g_tex;
VertexUpload g_vtx;
int32_t TextureStep();
int32_t VertexStep();

void ReleaseTex(gpu::Texture*& t) {
  if (t) t->Release();
  t = nullptr;
}

// A failed step ends the texture stage; what it built is let go.
int32_t TextureFailure(const char* step) {
  CharaErrorBox(std::string("Error!! : DX9_CLurTex( ") + step + " )");
  ReleaseTex(g_tex.staging);
  ReleaseTex(g_tex.texture);
  return 6;
}

}  // namespace

// The pointers are cleared without a release, so the previous upload must have ended or been
// dropped through ForgetUploadModel.
void SetupTextureUpload(gpu::Device* device, DX9_CModel* model) {
  g_tex.state = 0;
  g_tex.device = device;
  g_tex.model = model;
  g_tex.index = 0;
  g_tex.texture = g_tex.staging = nullptr;
}

void SetupVertexUpload(gpu::Device* device, DX9_CModel* model) {
  g_vtx = VertexUpload{};
  g_vtx.device = device;
  g_vtx.model = model;
}

// Must run before the model is destroyed, since both records keep a bare pointer to it. The reset
// leaves the model null, which makes further steps return 6.
void ForgetUploadModel(const DX9_CModel* model) {
  if (g_tex.model == model) {
    ReleaseTex(g_tex.staging);
    ReleaseTex(g_tex.texture);
    g_tex = TextureUpload{};
  }
  if (g_vtx.model == model) {
    if (g_vtx.buffer) gpu::ReleaseVertexBuffer(g_vtx.buffer);
    g_vtx = VertexUpload{};
  }
}

void DX9_CLurTex::ReleaseTexture() {
  if (Texture) Texture->Release();
  Texture = nullptr;
}

// The source is tightly packed while destination rows start pitch bytes apart. With width 2 and
// pitch 16, row 1 is read from byte 8 and written at byte 16, and the padding stays untouched.
void CopyTexturePixels(const DX9_CLurTex& t, uint8_t* dst, int32_t pitch) {
  const uint8_t* src = t.Pixels.data();
  for (uint32_t y = 0; y < t.Height; ++y) {
    uint8_t* row = dst + size_t(y) * size_t(pitch);
    for (uint32_t x = 0; x < t.Width; ++x, src += 4) {
      row[4 * x + 0] = src[2];
      row[4 * x + 1] = src[1];
      row[4 * x + 2] = src[0];
      row[4 * x + 3] = src[3];
    }
  }
}

// Works on the entry that g_tex.index selects, not on the object it is called on. The caller
// repeats it until it returns 6, which stands for both completion and failure.
int32_t DX9_CLurTex::UploadStep() {
  g_tex.state = TextureStep();
  return g_tex.state;
}

int32_t DX9_CModel::UploadVertexStep() {
  g_vtx.state = VertexStep();
  return g_vtx.state;
}

namespace {

int32_t TextureStep() {
  TextureUpload& u = g_tex;
  if (!u.model) return 6;
  switch (u.state) {
    case 0:
      u.index = 0;
      return 1;
    case 1: {
      auto& list = u.model->Textures;
      // Leaves the loop on the first entry that can be copied, or with the index at the end of the
      // list, which the check below turns into state 6.
      while (u.index >= 0 && size_t(u.index) < list.size()) {
        DX9_CLurTex* t = list[size_t(u.index)];
        if (!t->Width || !t->Height) return 6;  // ends the stage for it and all later ones
        if (t->HasValidPixels()) break;
        // An entry without 4-byte pixels of its size cannot be copied.
        CharaDebugPrint("texture entry '" + t->Name + "' skipped: not " + std::to_string(t->Width) +
                        " x " + std::to_string(t->Height) + " x 4 bytes");
        ++u.index;
      }
      if (u.index < 0 || size_t(u.index) >= list.size()) return 6;
      u.texture = u.staging = nullptr;
      u.width = list[size_t(u.index)]->Width;
      u.height = list[size_t(u.index)]->Height;
      return 2;
    }
    case 2:
      // The default-pool texture is not written directly; its pixels arrive through the
      // system-memory copy made in the next state.
      u.texture = gpu::CreateTexture(u.device, u.width, u.height, 1, 0, gpu::Format::A8R8G8B8,
                                     gpu::Pool::Default);
      if (!u.texture) return TextureFailure("CLTID_CREATE1");
      return 3;
    case 3:
      u.staging = gpu::CreateTexture(u.device, u.width, u.height, 1, 0, gpu::Format::A8R8G8B8,
                                     gpu::Pool::SystemMem);
      if (!u.staging) return TextureFailure("CLTID_CREATE2");
      return 4;
    case 4: {
      gpu::LockedRect lr;
      // A pitch below four bytes per pixel would make rows overlap: a width of 64 needs at least
      // 256.
      if (!u.staging->LockRect(&lr) || !lr.bits || lr.pitch < int32_t(u.width * 4))
        return TextureFailure("CLTID_COPY");
      CopyTexturePixels(*u.model->Textures[size_t(u.index)], static_cast<uint8_t*>(lr.bits), lr.pitch);
      u.staging->UnlockRect();
      return 5;
    }
    case 5: {
      // The staging texture may go only after the update has been issued from it. The entry then
      // gives up its earlier texture and takes the new one, and clearing u.texture keeps
      // ForgetUploadModel from releasing what the entry now owns.
      gpu::UpdateTexture(u.device, u.staging, u.texture);
      ReleaseTex(u.staging);
      DX9_CLurTex* t = u.model->Textures[size_t(u.index)];
      t->ReleaseTexture();
      t->Texture = u.texture;
      u.texture = nullptr;
      ++u.index;
      return 1;
    }
    default:
      return 6;
  }
}

}  // namespace

// Searches the model last given to SetupTextureUpload, even after its stage has ended, until
// ForgetUploadModel drops it. The first entry of that name wins, and its texture is null if it has
// not been uploaded.
gpu::Texture* GetModelTexture(const std::string& name) {
  if (name.empty()) return nullptr;
  if (g_tex.model)
    for (auto* t : g_tex.model->Textures)
      if (t->Name == name) return t->Texture;
  CharaErrorBox(CharaFormat("0107: 該当するテクスチャがありません。'%s'", name.c_str()));
  return nullptr;
}

// Writes unindexed triangles: three full vertices for each face from FirstFace to LastFace
// inclusive. Position, normal and uv have separate indices, each checked alone, so a bad one
// leaves only its own field at zero.
bool FillPartVertices(const DX9_CMesh& mesh, const DX9_CMeshPart& part, uint8_t* out, uint32_t size,
                      PartBound* bound) {
  std::memset(out, 0, size);
  bool oneWeight = true;
  PartBound b;
  b.known = true;
  // Reversed infinities let the first vertex set both ends, and they stay reversed when no vertex
  // was counted, which the check at the end detects.
  b.minSum = INFINITY;
  b.maxSum = -INFINITY;
  // Slots past those the part sets read matrices of other draws.
  const int32_t setSlots = part.Palette.empty() ? 1 : int32_t(std::min<size_t>(part.Palette.size(), kMaxPaletteSize));
  // Whole vertices that fit: 480 bytes give 6, enough for two triangles.
  const uint32_t capacity = size / kCharaVertexSize;
  uint32_t written = 0;
  auto put = [](uint8_t* v, size_t offset, const float* f, int n) { std::memcpy(v + offset, f, size_t(n) * 4); };
  for (int64_t face = part.FirstFace; face <= part.LastFace; ++face) {
    // Never more triangles than the buffer was made for.
    if (written + 3 > capacity || uint64_t(written / 3) >= part.TriangleCount) break;
    // A face outside the mesh still uses up its three vertices, but touches neither the bound nor
    // the one-weight result.
    const MeshFace* f = face >= 0 && uint64_t(face) < mesh.Faces.size() ? &mesh.Faces[size_t(face)] : nullptr;
    for (int c = 0; c < 3; ++c, ++written) {
      uint8_t* v = out + size_t(written) * kCharaVertexSize;
      if (!f) continue;  // a face outside the mesh stays zero
      const uint32_t pi = f->Corner[c][0], ni = f->Corner[c][1], ti = f->Corner[c][2];
      if (ti < mesh.TexCoords.size()) put(v, 0, &mesh.TexCoords[ti].x, 2);
      float weights[4] = {0, 0, 0, 0}, slots[4] = {0, 0, 0, 0};
      // A part without a palette is rigid: full weight on slot 0.
      if (part.Palette.empty()) {
        weights[0] = 1;
      } else if (pi < mesh.Skins.size()) {
        const auto& list = mesh.Skins[pi];
        // Only the first four influences of a position are kept, without rescaling the weights to
        // a sum of 1.
        for (size_t j = 0; j < list.size() && j < 4; ++j) {
          slots[j] = float(FindIntIndex(part.Palette, int32_t(list[j].Bone)));
          weights[j] = list[j].Weight;
        }
      }
      put(v, 16, weights, 4);
      put(v, 32, slots, 4);
      oneWeight = oneWeight && weights[1] == 0 && weights[2] == 0 && weights[3] == 0;
      if (ni < mesh.Normals.size()) put(v, 48, &mesh.Normals[ni].x, 3);
      const plat::Vec3 p = pi < mesh.Positions.size() ? mesh.Positions[pi] : plat::Vec3{0, 0, 0};
      if (pi < mesh.Positions.size()) put(v, 64, &mesh.Positions[pi].x, 3);
      // The slots the vertex shader takes part of (as it rounds them).
      float sum = 0;
      for (int j = 0; j < 4; ++j) {
        // Rounds to the nearest slot, so 2.0 becomes floor(2.5) = 2. Slots outside 0 to 15 add to
        // neither the sum nor a box.
        const int32_t slot = int32_t(std::floor(slots[j] + 0.5f));
        if (slot < 0 || slot >= 16) continue;
        // The negated comparison also catches NaN. One bad weight, position or unset slot makes
        // the bound unknown for the whole part.
        if (!(weights[j] >= 0) || !std::isfinite(weights[j]) || !std::isfinite(p.x) || !std::isfinite(p.y) ||
            !std::isfinite(p.z) || (weights[j] != 0 && slot >= setSlots))
          b.known = false;
        sum += weights[j];
        // A zero weight does not move the vertex, so it must not widen that slot's box.
        if (weights[j] == 0) continue;
        const uint16_t bit = uint16_t(1u << slot);
        // The bit tells whether the slot's box has been started. Vertices at x = 1 and x = 3 on
        // slot 2 set bit value 4 and give lo.x = 1, hi.x = 3.
        if (!(b.slots & bit)) b.lo[slot] = b.hi[slot] = p;
        b.slots |= bit;
        b.lo[slot] = {std::min(b.lo[slot].x, p.x), std::min(b.lo[slot].y, p.y), std::min(b.lo[slot].z, p.z)};
        b.hi[slot] = {std::max(b.hi[slot].x, p.x), std::max(b.hi[slot].y, p.y), std::max(b.hi[slot].z, p.z)};
      }
      b.minSum = std::min(b.minSum, sum);
      b.maxSum = std::max(b.maxSum, sum);
    }
  }
  if (bound) {
    if (!(b.minSum <= b.maxSum)) b.minSum = b.maxSum = 0;  // nothing written
    *bound = b;
  }
  return oneWeight;
}

namespace {

// States 2 and 3 walk meshes and their parts, 4 creates a buffer and 5 fills it before returning
// to 3 for the next part. A failure returns 6 and ends the whole stage, leaving buffers already
// given to parts in place.
int32_t VertexStep() {
  VertexUpload& u = g_vtx;
  if (!u.model) return 6;
  switch (u.state) {
    case 0:
      u.mesh = 0;
      return 2;
    case 1:
      return 1;
    case 2:
      if (u.mesh >= 0 && size_t(u.mesh) < u.model->Meshes.size()) {
        u.part = 0;
        return 3;
      }
      return 6;
    case 3:
      u.curMesh = u.model->Meshes[size_t(u.mesh)];
      // A mesh whose parts are done, or that has none, moves on to the next mesh.
      if (u.part >= 0 && size_t(u.part) < u.curMesh->Parts.size()) return 4;
      ++u.mesh;
      return 2;
    case 4: {
      u.curPart = u.curMesh->Parts[size_t(u.part)];
      // Computed in 64 bits so the limit below sees the true product: 8947848 triangles give
      // 2147483520 bytes and pass, one more does not.
      const uint64_t bytes = uint64_t(u.curPart->TriangleCount) * 3 * kCharaVertexSize;
      // More triangles than the mesh has faces cannot come from a sound file.
      if (bytes == 0 || u.curPart->TriangleCount > u.curMesh->Faces.size() || bytes > 0x7fffffffu) return 6;
      u.size = uint32_t(bytes);
      u.buffer = gpu::CreateVertexBuffer(u.device, u.size, gpu::kUsageWriteOnly);
      return u.buffer ? 5 : 6;
    }
    case 5: {
      void* p = nullptr;
      if (!u.buffer->Lock(0, u.size, &p) || !p) {
        gpu::ReleaseVertexBuffer(u.buffer);
        u.buffer = nullptr;
        return 6;
      }
      u.curPart->OneWeight =
          FillPartVertices(*u.curMesh, *u.curPart, static_cast<uint8_t*>(p), u.size, &u.curPart->Bound);
      u.buffer->Unlock();
      // The part's old buffer is released only once the new one is filled, so a failed lock leaves
      // the part as it was.
      if (u.curPart->VertexBuffer) gpu::ReleaseVertexBuffer(u.curPart->VertexBuffer);
      u.curPart->VertexBuffer = u.buffer;
      u.buffer = nullptr;
      ++u.part;
      return 3;
    }
    default:
      return 6;
  }
}

}  // namespace

// These offsets must agree with the ones FillPartVertices writes. Weights and palette slots travel
// as texture coordinate sets 3 and 4.
const std::vector<gpu::VertexElement>& CharaVertexElements() {
  static const std::vector<gpu::VertexElement> elements = {
      {0, 0, gpu::DeclType::Float2, gpu::DeclUsage::TexCoord, 0},
      {0, 16, gpu::DeclType::Float4, gpu::DeclUsage::TexCoord, 3},
      {0, 32, gpu::DeclType::Float4, gpu::DeclUsage::TexCoord, 4},
      {0, 48, gpu::DeclType::Float3, gpu::DeclUsage::Normal, 0},
      {0, 64, gpu::DeclType::Float3, gpu::DeclUsage::Position, 0},
  };
  return elements;
}
