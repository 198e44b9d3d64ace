// The 3D side of a chara: models sharing one skeleton, meshes cut into parts
// of one material each, texture entries, bones and motions. Nothing here
// talks to the GPU except through the pointers the upload fills in.
#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/bounded_reader.h"
#include "graphics/chara_game_def.h"
#include "platform/math.h"

namespace gpu {
class Texture;
class VertexBuffer;
}  // namespace gpu

class DX9_CModel;
class DX9_CMotion;

// Chips hold this many bone matrices; a model with more bones is refused.
constexpr int32_t kMaxCharaBones = 512;
// Skinning matrices one mesh part may use.
constexpr int32_t kMaxPaletteSize = 16;

// Where a skeleton update writes each bone's world transform: an array and
// how many matrices it holds. Updates never write past the capacity.
struct BoneOutputRef {
  plat::Matrix* data = nullptr;
  int32_t capacity = 0;

  BoneOutputRef() = default;
  BoneOutputRef(std::nullptr_t) {}
  BoneOutputRef(plat::Matrix* d, int32_t cap) : data(cap > 0 ? d : nullptr), capacity(d ? cap : 0) {}
  template <size_t N>
  BoneOutputRef(plat::Matrix (&a)[N]) : data(a), capacity(int32_t(N)) {}
  template <size_t N>
  BoneOutputRef(std::array<plat::Matrix, N>& a) : data(a.data()), capacity(int32_t(N)) {}

  explicit operator bool() const { return data != nullptr; }
  bool operator==(std::nullptr_t) const { return data == nullptr; }
  bool operator==(const BoneOutputRef& o) const { return data == o.data; }
};

struct DX9_CBone {
  std::string Name;
  int32_t Parent = -1;  // -1 root, else an earlier bone
  plat::Matrix Local;   // current local transform
  plat::Matrix World;   // world transform, then the skinning matrix after UpdateBones
  plat::Matrix Pose;    // rest local transform
  plat::Matrix Offset;  // inverse bind matrix
  float HitRadius = 0;  // 0 = no hit sphere
};

struct SkinWeight {
  uint32_t Bone = 0;  // skeleton bone index
  float Weight = 0;
};

struct MeshFace {
  uint32_t Unused = 0;
  // Per corner: position, normal, texture-coordinate index, one not used.
  uint32_t Corner[3][4] = {};
};

struct DX9_CMaterial {
  std::string Name;
  std::string Type;  // "lambert", "cgfxShader" or anything else
  std::string ShaderName;
  std::string ShadowOption;
  float Ambient = 0;
  float ColorBlend = 0;
  uint32_t LambertWord1 = 0;
  float HighLight = 0, HighLightBlend = 0, HighLightPower = 0;
  float LightDir[3] = {};
  float ShadeBlend = 0;
  float InkSize = 0;
  uint32_t LambertWords[3] = {};
  float LambertTriple2[3] = {};
  float Color[4] = {};
  float Tint[3] = {};
  float LambertTriple1[3] = {};  // only [0] is used, after Tint
  float InkColor[4] = {};
  float SpareColor[4] = {};
  std::string TextureName;
  gpu::Texture* Texture = nullptr;  // borrowed from the model's entry
  std::string ToonTextureName;
  gpu::Texture* ToonTexture = nullptr;  // borrowed
  int32_t ShadingType = 0;              // 0 = not drawn, 1..5 decided at load
};

// One texture stored in a model file: R, G, B, A bytes per pixel, top row first.
class DX9_CLurTex {
 public:
  DX9_CLurTex() = default;
  ~DX9_CLurTex();
  DX9_CLurTex(const DX9_CLurTex&) = delete;
  DX9_CLurTex& operator=(const DX9_CLurTex&) = delete;

  // Width x Height x 4 bytes present: the only form the upload uses.
  bool HasValidPixels() const;
  void ReleaseTexture();

  // One step of the texture upload of the model being loaded; returns the
  // next state (6 = finished). See graphics/chara_upload.cpp.
  static int32_t UploadStep();

  std::string Name;
  std::string Path;
  uint32_t Width = 0, Height = 0, BytesPerPixel = 0;
  std::vector<uint8_t> Pixels;
  gpu::Texture* Texture = nullptr;  // owned
};

struct DX9_CAttachPoint {
  std::string Name;
  uint32_t Word = 0;
  plat::Matrix Matrix;
  uint8_t Extra[16] = {};
};

// Where a part's skinned vertices can be, for leaving out draws that show
// nothing: per palette slot a box around the bind-pose positions of the
// vertices that take some of that slot's matrix, and the range of the
// vertices' weight sums. A skinned vertex is the weighted sum of its slots'
// matrices times its position, its w the sum of the weights: with matrices
// that keep w, the point it stands for lies among the slots' boxes moved by
// their matrices (and the ink pass's push along the normal is divided by
// that sum).
struct PartBound {
  bool known = false;  // false (a weight below 0 or not a number): always drawn
  uint16_t slots = 0;  // palette slots read, bit by slot
  plat::Vec3 lo[16], hi[16];
  float minSum = 0, maxSum = 0;
};

// One draw call: faces FirstFace..LastFace of its mesh with one material.
class DX9_CMeshPart {
 public:
  DX9_CMeshPart() = default;
  ~DX9_CMeshPart();
  DX9_CMeshPart(const DX9_CMeshPart&) = delete;
  DX9_CMeshPart& operator=(const DX9_CMeshPart&) = delete;

  std::vector<int32_t> Palette;  // skeleton bone indices, at most 16
  int32_t MaterialIndex = -1;
  int32_t FirstFace = 0, LastFace = -1;
  uint32_t TriangleCount = 0;
  gpu::VertexBuffer* VertexBuffer = nullptr;  // owned
  DX9_CMaterial* Material = nullptr;          // borrowed from the model
  bool OneWeight = false;  // every vertex in the buffer follows one bone
  PartBound Bound;
};

class DX9_CMesh {
 public:
  DX9_CMesh() = default;
  ~DX9_CMesh();
  DX9_CMesh(const DX9_CMesh&) = delete;
  DX9_CMesh& operator=(const DX9_CMesh&) = delete;

  std::string Name;
  plat::Matrix Matrix;
  std::vector<plat::Vec3> Positions;
  std::vector<std::vector<SkinWeight>> Skins;  // one list per position
  std::vector<plat::Vec3> Normals;
  std::vector<plat::Vec2> TexCoords;
  std::vector<MeshFace> Faces;
  std::vector<DX9_CMeshPart*> Parts;  // owned
};

// The job a parse thread works on: a bounded cursor over the file image and
// the record it fills. Motions are parsed into the job's own storage and
// installed by the main thread once the job is done.
struct ParseThread {
  ParseThread() = default;
  ~ParseThread();
  ParseThread(const ParseThread&) = delete;
  ParseThread& operator=(const ParseThread&) = delete;

  BoundedReader Cursor;
  DX9_CModel* Model = nullptr;    // target of a model parse
  DX9_CMotion* Motion = nullptr;  // target of a motion parse
  const uint8_t* Image = nullptr;  // borrowed from the file request
  size_t ImageSize = 0;
  std::atomic<uint8_t> Done{0};
  bool OnThread = false;  // set before the thread starts: messages go through the main thread
  std::thread Thread;

  // Motion result, owned by the job until installed.
  bool MotionOk = false;
  std::vector<std::string> MotionBoneNames;
  std::unique_ptr<std::vector<std::vector<plat::Matrix>>> MotionFrames;

  // A message box the worker wants shown: it waits until the main thread
  // has shown it (PumpMessages).
  void PostMessageAndWait(std::string text);
  // Main thread: shows a pending box, if any, and lets the worker go on.
  void PumpMessages();
  // The worker is still parsing: not done, and not waiting for a box.
  bool Working();

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool hasMessage_ = false;
  std::string message_;
};

// Waits for the job's thread (showing its message boxes meanwhile), joins
// it and frees the job. Null does nothing.
void WaitParseThread(ParseThread* job);

class DX9_CModel {
 public:
  DX9_CModel() = default;
  explicit DX9_CModel(std::string name) : Name(std::move(name)) {}
  ~DX9_CModel();
  DX9_CModel(const DX9_CModel&) = delete;
  DX9_CModel& operator=(const DX9_CModel&) = delete;

  // Parses the job's image into the job's model. False (and the model left
  // empty) without an image, with a wrong magic ("0160") or a damaged file.
  static bool Read(ParseThread* job);
  // The same on this model, synchronously; messages go straight to ErrorBox.
  bool ReadImage(const uint8_t* data, size_t size);
  static ParseThread* StartParseThread(ParseThread* job, DX9_CModel* model, const uint8_t* image,
                                       size_t size);
  static void ParseThreadProc(ParseThread* job);
  // One step of the vertex upload of the model being loaded (6 = finished).
  static int32_t UploadVertexStep();

  // Frees textures, meshes and attachment points; keeps the rest.
  void ReleaseData();
  // Everything the file fills, back to the constructed state (name kept).
  void ClearParsed();

  std::string Name;
  uint32_t LoadMark = 0;  // > 0 as a signed number: loaded
  float BoundMin[3] = {}, BoundMax[3] = {};
  std::vector<DX9_CBone> Bones;
  std::vector<DX9_CLurTex*> Textures;  // owned
  std::vector<DX9_CMaterial> Materials;  // never grows once meshes are read
  std::vector<DX9_CMesh*> Meshes;        // owned
  std::vector<DX9_CAttachPoint*> AttachPoints;  // owned

  bool IsLoaded() const { return int32_t(LoadMark) > 0; }
};

using MotionFrameList = std::vector<std::vector<plat::Matrix>>;

class DX9_CMotion {
 public:
  DX9_CMotion() = default;
  explicit DX9_CMotion(std::string name) : Name(std::move(name)) {}
  DX9_CMotion(const DX9_CMotion&) = delete;
  DX9_CMotion& operator=(const DX9_CMotion&) = delete;

  // Parses the job's image into the job's storage (not the motion).
  static bool Read(ParseThread* job);
  // Main thread: moves a successful parse result into the job's motion.
  static bool InstallParsed(ParseThread* job);
  // Read and install on this motion, synchronously.
  bool ReadImage(const uint8_t* data, size_t size);
  static ParseThread* StartParseThread(ParseThread* job, DX9_CMotion* motion, const uint8_t* image,
                                       size_t size);
  static void ParseThreadProc(ParseThread* job);

  // Fills BoneMap from the chara's bone names (last motion bone of each
  // name); false at the first name it cannot find.
  bool BuildBoneMap(const std::vector<std::string>& charaBones);
  int32_t GetFrameCount() const { return Frames ? int32_t(Frames->size()) : 0; }
  void ReleaseFrames() { Frames.reset(); }

  std::string Name;
  std::unique_ptr<MotionFrameList> Frames;  // null until read
  std::vector<std::string> BoneNames;
  std::vector<int32_t> BoneMap;
};

class DX9_CChara : public CharaGameDef {
 public:
  DX9_CChara();
  ~DX9_CChara();
  DX9_CChara(const DX9_CChara&) = delete;
  DX9_CChara& operator=(const DX9_CChara&) = delete;

  // Model slots (a null entry is an empty slot; models are owned).
  int32_t GetModelCount() const { return int32_t(Models.size()); }
  void SetModelNum(int32_t n);
  void ClearModels();
  bool RemoveModel(int32_t slot);
  bool SetModel(int32_t slot, DX9_CModel* model);
  int32_t GetModelSlot(const DX9_CModel* model) const;
  DX9_CModel* FindModel(const std::string& name) const;
  // Puts model into the first empty slot, or appends one; false when held.
  bool AddModel(DX9_CModel* model);
  void UnloadModels();
  bool CalcBounds();
  void CalcBoundSphere();

  // Skeleton.
  int32_t GetBoneNum() const { return int32_t(Bones.size()); }
  std::vector<std::string> GetBoneNames() const;
  int32_t GetBoneIndex(const std::string& name) const;
  void UpdateBones();
  void ResetPose();
  // BoneOutput is cleared first: a loading chara must not write into the
  // matrices of a chip that may be gone.
  void CopySkeleton(const DX9_CModel* model);
  bool SetMotionFrame(const std::vector<plat::Matrix>& locals);
  // The owner of an output array calls this when the array goes away.
  void ReleaseBoneOutput(const plat::Matrix* data) {
    if (BoneOutput.data == data) BoneOutput = nullptr;
  }

  std::string Name = "unknown";
  std::vector<DX9_CModel*> Models;  // owned
  std::vector<DX9_CBone> Bones;
  BoneOutputRef BoneOutput;  // not owned
  float BoundMin[3] = {}, BoundMax[3] = {};
  float BoundCenter[3] = {};
  float BoundRadius = 0;
  // Set by the chara manager; tells a chara from a later one at the same address.
  uint64_t Serial = 0;
};

// Index of the last element equal to value, -1 when absent.
int32_t FindIntIndex(const std::vector<int32_t>& v, int32_t value);
