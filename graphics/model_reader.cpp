// "QOB03" model files: header, bones, texture entries, materials, meshes and
// attachment points, little-endian, no alignment.
#include <thread>

#include "framework/file_manager.h"
#include "graphics/chara.h"
#include "graphics/chara_msg.h"

namespace {

// Smallest sizes of one element, for the count checks before allocating.
constexpr size_t kMatrixBytes = 64;
// An empty string counts as 2 bytes here; with the parent index, four matrices and the hit radius
// that makes 266.
constexpr size_t kBoneMin = 2 + 4 + 4 * kMatrixBytes + 4;
constexpr size_t kTextureMin = 2 + 2 + 12;
// Two strings alone, because a material of unknown type ends after its name and type.
constexpr size_t kMaterialMin = 2 + 2;
// Name, matrix and the six counts of positions, skins, normals, texture coordinates, faces and
// parts: 2 + 64 + 24 = 90.
constexpr size_t kMeshMin = 2 + kMatrixBytes + 6 * 4;
constexpr size_t kFaceBytes = 52;
// The palette count, material index, first face, last face and triangle count.
constexpr size_t kPartMin = 5 * 4;
constexpr size_t kAttachMin = 2 + 4 + kMatrixBytes + 16;

// An i32 count: 0 or less gives no elements.
bool ReadCount(BoundedReader& r, size_t minBytes, uint32_t* n) {
  int32_t c = 0;
  if (!r.ReadI32(c)) return false;
  *n = c > 0 ? uint32_t(c) : 0;
  // Checked before the caller resizes anything, so a damaged count fails here and not in a huge
  // allocation.
  return r.CheckCount(*n, minBytes);
}

// For counts stored unsigned: the word 0xFFFFFFFF, which ReadCount turns into no elements, is
// 4294967295 here. Using the wrong one of the two changes which files are accepted.
bool ReadUCount(BoundedReader& r, size_t minBytes, uint32_t* n) {
  return r.ReadU32(*n) && r.CheckCount(*n, minBytes);
}

bool ReadFloats(BoundedReader& r, float* out, int n) {
  for (int i = 0; i < n; ++i)
    if (!r.ReadF32(out[i])) return false;
  return true;
}

// 16 f32 in row order; the host is little-endian like the file.
bool ReadMatrix(BoundedReader& r, plat::Matrix* m) {
  static_assert(sizeof(plat::Matrix) == 64);
  return r.ReadBytes(m, sizeof(plat::Matrix));
}

bool ReadBones(BoundedReader& r, DX9_CModel* model) {
  uint32_t n;
  if (!ReadCount(r, kBoneMin, &n)) return false;
  model->Bones.resize(n);
  for (auto& b : model->Bones) {
    if (!File_ReadString(r, &b.Name) || !r.ReadI32(b.Parent) || !ReadMatrix(r, &b.Local) ||
        !ReadMatrix(r, &b.World) || !ReadMatrix(r, &b.Pose) || !ReadMatrix(r, &b.Offset) ||
        !r.ReadF32(b.HitRadius))
      return false;
  }
  return true;
}

bool ReadTextures(BoundedReader& r, DX9_CModel* model) {
  uint32_t n;
  if (!ReadCount(r, kTextureMin, &n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    auto* t = new DX9_CLurTex;
    // Handed to the model before the first read, so an early return leaves the entry reachable
    // from the model instead of leaking it. Meshes, parts and attachment points follow the same
    // order.
    model->Textures.push_back(t);
    if (!File_ReadString(r, &t->Name) || !File_ReadString(r, &t->Path) || !r.ReadU32(t->Width) ||
        !r.ReadU32(t->Height) || !r.ReadU32(t->BytesPerPixel))
      return false;
    // The cast keeps the product in 64 bits; 65536 x 65536 x 4 would come out as 0 in 32.
    const uint64_t bytes = uint64_t(t->Width) * t->Height * t->BytesPerPixel;
    if (!r.CheckCount(bytes, 1)) return false;
    const uint8_t* p = r.Peek(size_t(bytes));
    if (!p) return false;
    // Only 4 bytes per pixel is a form the upload knows; other entries keep
    // their name (materials still find them) but no pixels.
    if (t->BytesPerPixel == 4) t->Pixels.assign(p, p + bytes);
    // Skipped even when the pixels were not kept, or the next entry would be read from the middle
    // of this one.
    r.Skip(size_t(bytes));
  }
  return true;
}

bool ReadMaterial(BoundedReader& r, DX9_CMaterial* m) {
  if (!File_ReadString(r, &m->Name) || !File_ReadString(r, &m->Type)) return false;
  // The type string selects the layout of what follows. The reads run left to right and stop at
  // the first failure, so the order of each && chain is the file's field order and must not be
  // rearranged.
  if (m->Type == "lambert") {
    return ReadFloats(r, m->Color, 4) && File_ReadString(r, &m->TextureName) &&
           ReadFloats(r, m->LambertTriple1, 3) && ReadFloats(r, m->LambertTriple2, 3) &&
           ReadFloats(r, m->Tint, 3) && r.ReadU32(m->LambertWord1) && r.ReadU32(m->LambertWords[0]) &&
           r.ReadU32(m->LambertWords[1]) && r.ReadU32(m->LambertWords[2]);
  }
  if (m->Type == "cgfxShader") {
    return File_ReadString(r, &m->ShaderName) && File_ReadString(r, &m->ShadowOption) &&
           ReadFloats(r, m->LightDir, 3) && r.ReadF32(m->Ambient) && r.ReadF32(m->InkSize) &&
           ReadFloats(r, m->InkColor, 4) && ReadFloats(r, m->SpareColor, 4) &&
           r.ReadF32(m->ColorBlend) && r.ReadF32(m->ShadeBlend) && r.ReadF32(m->HighLight) &&
           r.ReadF32(m->HighLightBlend) && r.ReadF32(m->HighLightPower) && ReadFloats(r, m->Color, 4) &&
           File_ReadString(r, &m->TextureName) && File_ReadString(r, &m->ToonTextureName);
  }
  return true;  // any other type: nothing more follows
}

bool ReadMaterials(BoundedReader& r, DX9_CModel* model) {
  uint32_t n;
  if (!ReadCount(r, kMaterialMin, &n)) return false;
  // Sized once, before the meshes are read: parts keep pointers to these elements, and a later
  // resize could leave them dangling.
  model->Materials.resize(n);
  for (auto& m : model->Materials)
    if (!ReadMaterial(r, &m)) return false;
  return true;
}

bool ReadVec3s(BoundedReader& r, std::vector<plat::Vec3>* out) {
  uint32_t n;
  if (!ReadUCount(r, 12, &n)) return false;
  out->resize(n);
  for (auto& v : *out)
    if (!r.ReadF32(v.x) || !r.ReadF32(v.y) || !r.ReadF32(v.z)) return false;
  return true;
}

bool ReadPart(BoundedReader& r, DX9_CModel* model, DX9_CMeshPart* part) {
  uint32_t n;
  if (!ReadCount(r, 4, &n)) return false;
  part->Palette.reserve(std::min<uint32_t>(n, kMaxPaletteSize));
  // Reads all n entries even past the limit, to leave the cursor at the material index. With n =
  // 20, the first 16 are kept and the last 4 are read and dropped.
  for (uint32_t i = 0; i < n; ++i) {
    int32_t bone;
    if (!r.ReadI32(bone)) return false;
    // Skinning sends at most 16 matrices per part.
    if (i < uint32_t(kMaxPaletteSize)) part->Palette.push_back(bone);
  }
  if (!r.ReadI32(part->MaterialIndex) || !r.ReadI32(part->FirstFace) || !r.ReadI32(part->LastFace) ||
      !r.ReadU32(part->TriangleCount))
    return false;
  // An index outside the material list does not fail the file; the part keeps the number and gets
  // no pointer from here.
  if (part->MaterialIndex >= 0 && size_t(part->MaterialIndex) < model->Materials.size())
    part->Material = &model->Materials[size_t(part->MaterialIndex)];
  return true;
}

bool ReadMesh(BoundedReader& r, DX9_CModel* model, DX9_CMesh* mesh) {
  if (!File_ReadString(r, &mesh->Name) || !ReadMatrix(r, &mesh->Matrix) || !ReadVec3s(r, &mesh->Positions))
    return false;
  uint32_t n;
  if (!ReadCount(r, 4, &n)) return false;
  mesh->Skins.resize(n);
  // One list per entry, each with its own count of 8-byte bone and weight pairs.
  for (auto& list : mesh->Skins) {
    uint32_t w;
    if (!ReadCount(r, 8, &w)) return false;
    list.resize(w);
    for (auto& s : list)
      if (!r.ReadU32(s.Bone) || !r.ReadF32(s.Weight)) return false;
  }
  if (!ReadVec3s(r, &mesh->Normals)) return false;
  if (!ReadUCount(r, 8, &n)) return false;
  mesh->TexCoords.resize(n);
  for (auto& t : mesh->TexCoords)
    if (!r.ReadF32(t.x) || !r.ReadF32(t.y)) return false;
  if (!ReadUCount(r, kFaceBytes, &n)) return false;
  mesh->Faces.resize(n);
  for (auto& f : mesh->Faces) {
    if (!r.ReadU32(f.Unused)) return false;
    for (auto& corner : f.Corner)
      for (auto& v : corner)
        if (!r.ReadU32(v)) return false;
  }
  if (!ReadCount(r, kPartMin, &n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    auto* part = new DX9_CMeshPart;
    mesh->Parts.push_back(part);
    if (!ReadPart(r, model, part)) return false;
  }
  return true;
}

bool ReadBody(BoundedReader& r, DX9_CModel* model) {
  std::string unused;
  if (!File_ReadString(r, &unused) || !r.ReadU32(model->LoadMark) || !ReadFloats(r, model->BoundMin, 3) ||
      !ReadFloats(r, model->BoundMax, 3))
    return false;
  // Materials have to precede the meshes, because ReadPart resolves its material index against the
  // finished list.
  if (!ReadBones(r, model) || !ReadTextures(r, model) || !ReadMaterials(r, model)) return false;
  uint32_t n;
  if (!ReadCount(r, kMeshMin, &n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    auto* mesh = new DX9_CMesh;
    model->Meshes.push_back(mesh);
    if (!ReadMesh(r, model, mesh)) return false;
  }
  if (!ReadCount(r, kAttachMin, &n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    auto* a = new DX9_CAttachPoint;
    model->AttachPoints.push_back(a);
    if (!File_ReadString(r, &a->Name) || !r.ReadU32(a->Word) || !ReadMatrix(r, &a->Matrix) ||
        !r.ReadBytes(a->Extra, sizeof a->Extra))
      return false;
  }
  return true;
}

// StartParseThread sets OnThread, so a threaded parse passes its text through the job, while a
// direct one opens the box itself.
void Report(ParseThread* job, std::string text) {
  if (job->OnThread)
    job->PostMessageAndWait(std::move(text));
  else
    CharaErrorBox(text);
}

}  // namespace

// Parses straight into job->Model, clearing it first, so even a job without an image leaves the
// model empty. While a threaded parse runs, the model is being written and other threads must
// leave it alone until Done is 1.
bool DX9_CModel::Read(ParseThread* job) {
  if (!job || !job->Model) return false;
  DX9_CModel* model = job->Model;
  model->ClearParsed();
  if (!job->Image) return false;
  BoundedReader& r = job->Cursor;
  std::string magic;
  if (!File_ReadString(r, &magic) || magic != "QOB03") {
    Report(job, "0160: Ｑｏｂデータが、旧バージョンです。　再コンバートして下さい -> " + model->Name);
    return false;
  }
  if (!ReadBody(r, model)) {
    // A damaged file leaves the model as empty as a wrong version does.
    model->ClearParsed();
    Report(job, "Ｑｏｂデータが壊れています -> " + model->Name);
    return false;
  }
  return true;
}

// Runs the same parse on the calling thread with a job that lives for this call.
bool DX9_CModel::ReadImage(const uint8_t* data, size_t size) {
  ParseThread job;
  job.Model = this;
  job.Image = data;
  job.ImageSize = size;
  job.Cursor = BoundedReader(data, size);
  return Read(&job);
}

// The job stores the image pointer without copying the bytes, so job, model and image must all
// outlive the parse. job->Thread must not still be joinable from an earlier run: assigning over a
// joinable std::thread ends the program.
ParseThread* DX9_CModel::StartParseThread(ParseThread* job, DX9_CModel* model, const uint8_t* image,
                                          size_t size) {
  job->Model = model;
  job->Image = image;
  job->ImageSize = size;
  job->Cursor = BoundedReader(image, size);
  job->Done.store(0, std::memory_order_relaxed);
  job->OnThread = true;
  // Last, because the thread may start reading the job at once. Creating it also publishes the
  // fields set above, which is why the relaxed store to Done is enough.
  job->Thread = std::thread(&DX9_CModel::ParseThreadProc, job);
  return job;
}

void DX9_CModel::ParseThreadProc(ParseThread* job) {
  Read(job);
  // Set on success and failure alike, so it means finished and not loaded. The release store pairs
  // with an acquire load: a thread that sees 1 that way also sees the parsed model.
  job->Done.store(1, std::memory_order_release);
}
