/*
 * Holds the data side of a chara: freeing models and their parts, handing message boxes from a
 * parse thread to the main thread, and posing the skeleton. A pose arrives as local matrices
 * through SetMotionFrame or ResetPose, and UpdateBones turns them into world and then skinning
 * matrices. Bounds are taken from the models in two steps, CalcBounds before CalcBoundSphere,
 * since the sphere is measured from the box and its centre.
 */
#include "graphics/chara.h"

#include <algorithm>
#include <cmath>

#include "graphics/chara_msg.h"
#include "platform/clock.h"
#include "platform/gpu_vertex.h"

int32_t FindIntIndex(const std::vector<int32_t>& v, int32_t value) {
  for (size_t i = v.size(); i-- > 0;)
    if (v[i] == value) return int32_t(i);
  return -1;
}

// ---- records

DX9_CLurTex::~DX9_CLurTex() { ReleaseTexture(); }

bool DX9_CLurTex::HasValidPixels() const {
  // The product is taken in 64 bits: in 32 bits, 32768 x 32768 x 4 would wrap to 0 and match an
  // empty pixel array.
  return Width && Height && BytesPerPixel == 4 &&
         Pixels.size() == uint64_t(Width) * uint64_t(Height) * 4u;
}

DX9_CMeshPart::~DX9_CMeshPart() {
  if (VertexBuffer) gpu::ReleaseVertexBuffer(VertexBuffer);
  VertexBuffer = nullptr;
}

DX9_CMesh::~DX9_CMesh() {
  for (auto* p : Parts) delete p;
}

DX9_CModel::~DX9_CModel() { ReleaseData(); }

void DX9_CModel::ReleaseData() {
  for (auto* t : Textures) delete t;
  Textures.clear();
  for (auto* m : Meshes) delete m;
  Meshes.clear();
  for (auto* a : AttachPoints) delete a;
  AttachPoints.clear();
}

void DX9_CModel::ClearParsed() {
  ReleaseData();
  LoadMark = 0;
  for (int i = 0; i < 3; ++i) BoundMin[i] = BoundMax[i] = 0;
  Bones.clear();
  Materials.clear();
}

// ---- parse jobs

ParseThread::~ParseThread() {
  // Destroying a joinable std::thread ends the program, hence the join. No boxes are shown here,
  // so a worker still waiting in PostMessageAndWait would never finish; WaitParseThread pumps
  // until Done first.
  if (Thread.joinable()) Thread.join();
}

void ParseThread::PostMessageAndWait(std::string text) {
  std::unique_lock<std::mutex> lock(mu_);
  message_ = std::move(text);
  hasMessage_ = true;
  // The wait gives up the lock while it sleeps, which lets PumpMessages take the text; the
  // condition guards against spurious wakeups.
  cv_.wait(lock, [this] { return !hasMessage_; });
}

void ParseThread::PumpMessages() {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!hasMessage_) return;
    text = message_;
  }
  // The box is shown without the lock but with hasMessage_ still set, so the worker stays blocked
  // until the box has been closed.
  CharaErrorBox(text);
  {
    std::lock_guard<std::mutex> lock(mu_);
    hasMessage_ = false;
  }
  cv_.notify_all();
}

bool ParseThread::Working() {
  std::lock_guard<std::mutex> lock(mu_);
  // False has two meanings, finished or waiting for a box, so it does not by itself mean that the
  // result is ready.
  return !hasMessage_ && !Done.load(std::memory_order_acquire);
}

void WaitParseThread(ParseThread* job) {
  if (!job) return;
  for (;;) {
    job->PumpMessages();
    if (job->Done.load(std::memory_order_acquire)) break;
    plat::SleepMs(1);
  }
  if (job->Thread.joinable()) job->Thread.join();
  delete job;
}

// ---- motion

bool DX9_CMotion::BuildBoneMap(const std::vector<std::string>& charaBones) {
  BoneMap.clear();
  for (const auto& name : charaBones) {
    int32_t found = -1;
    for (size_t i = BoneNames.size(); i-- > 0;)
      if (BoneNames[i] == name) {
        // The map is in chara order and holds motion indices: chara bones hip, arm against motion
        // bones arm, hip give 1, 0.
        found = int32_t(i);
        break;
      }
    if (found < 0) return false;
    BoneMap.push_back(found);
  }
  return true;
}

// ---- chara

DX9_CChara::DX9_CChara() { GameInt[1] = 60; }

DX9_CChara::~DX9_CChara() {
  for (auto* m : Models) delete m;
}

void DX9_CChara::SetModelNum(int32_t n) {
  ClearModels();
  if (n > 0) Models.assign(size_t(n), nullptr);
}

void DX9_CChara::ClearModels() {
  for (int32_t i = 0; i < GetModelCount(); ++i) RemoveModel(i);
  Models.clear();
}

bool DX9_CChara::RemoveModel(int32_t slot) {
  if (slot < 0 || slot >= GetModelCount() || !Models[size_t(slot)]) return false;
  delete Models[size_t(slot)];
  Models[size_t(slot)] = nullptr;
  CalcBounds();
  CalcBoundSphere();
  return true;
}

bool DX9_CChara::SetModel(int32_t slot, DX9_CModel* model) {
  if (slot < 0) return false;
  // Setting slot 5 of a chara with 2 slots grows the list to 6 and leaves slots 2 to 4 empty.
  if (slot >= GetModelCount()) Models.resize(size_t(slot) + 1, nullptr);
  Models[size_t(slot)] = model;
  return true;
}

int32_t DX9_CChara::GetModelSlot(const DX9_CModel* model) const {
  for (size_t i = 0; i < Models.size(); ++i)
    if (Models[i] == model) return int32_t(i);
  return -1;
}

DX9_CModel* DX9_CChara::FindModel(const std::string& name) const {
  for (auto* m : Models)
    if (m && m->Name == name) return m;
  return nullptr;
}

bool DX9_CChara::AddModel(DX9_CModel* model) {
  if (model && GetModelSlot(model) >= 0) return false;
  int32_t empty = GetModelSlot(nullptr);
  if (empty >= 0)
    Models[size_t(empty)] = model;
  else
    Models.push_back(model);
  return true;
}

void DX9_CChara::UnloadModels() {
  Bones.clear();
  for (auto* m : Models) {
    if (!m) continue;
    m->ReleaseData();
    m->LoadMark = 0;
    for (int i = 0; i < 3; ++i) m->BoundMin[i] = m->BoundMax[i] = 0;
  }
}

bool DX9_CChara::CalcBounds() {
  if (Models.empty()) {
    for (int i = 0; i < 3; ++i) BoundMin[i] = BoundMax[i] = BoundCenter[i] = 0;
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    // The box starts inside out, so the first model replaces both ends.
    BoundMin[i] = 1e10f;
    BoundMax[i] = -1e10f;
  }
  for (auto* m : Models) {
    if (!m) continue;
    for (int i = 0; i < 3; ++i) {
      if (m->BoundMin[i] < BoundMin[i]) BoundMin[i] = m->BoundMin[i];
      if (m->BoundMax[i] > BoundMax[i]) BoundMax[i] = m->BoundMax[i];
    }
  }
  for (int i = 0; i < 3; ++i) BoundCenter[i] = (BoundMax[i] - BoundMin[i]) * 0.5f + BoundMin[i];
  return true;
}

void DX9_CChara::CalcBoundSphere() {
  float best = 0;
  for (int c = 0; c < 8; ++c) {
    // The bits of c pick the end on each axis. A box from 0, 0, 0 to 2, 4, 4 has its centre at 1,
    // 2, 2 and a radius of 3.
    float corner[3] = {(c & 1) ? BoundMax[0] : BoundMin[0], (c & 2) ? BoundMax[1] : BoundMin[1],
                       (c & 4) ? BoundMax[2] : BoundMin[2]};
    float dx = corner[0] - BoundCenter[0], dy = corner[1] - BoundCenter[1],
          dz = corner[2] - BoundCenter[2];
    float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d > best) best = d;
  }
  BoundRadius = best;
}

std::vector<std::string> DX9_CChara::GetBoneNames() const {
  std::vector<std::string> names;
  names.reserve(Bones.size());
  for (const auto& b : Bones) names.push_back(b.Name);
  return names;
}

int32_t DX9_CChara::GetBoneIndex(const std::string& name) const {
  for (size_t i = 0; i < Bones.size(); ++i)
    if (Bones[i].Name == name) return int32_t(i);
  return -1;
}

void DX9_CChara::UpdateBones() {
  const size_t n = Bones.size();
  for (size_t i = 0; i < n; ++i) {
    DX9_CBone& b = Bones[i];
    // A parent that is not an earlier bone is treated as none.
    if (b.Parent >= 0 && size_t(b.Parent) < i)
      plat::MatrixMultiply(&b.World, &b.Local, &Bones[size_t(b.Parent)].World);
    else
      b.World = b.Local;
  }
  // The output gets plain world transforms, so it is written before the offsets go in.
  if (BoneOutput.data) {
    size_t out = std::min(n, size_t(BoneOutput.capacity));
    for (size_t i = 0; i < out; ++i) BoneOutput.data[i] = Bones[i].World;
  }
  // This needs a loop of its own: folded into the first one, children would inherit their parent's
  // skinning matrix instead of its world transform.
  for (auto& b : Bones) plat::MatrixMultiply(&b.World, &b.Offset, &b.World);
}

void DX9_CChara::ResetPose() {
  for (auto& b : Bones) b.Local = b.Pose;
  UpdateBones();
}

void DX9_CChara::CopySkeleton(const DX9_CModel* model) {
  BoneOutput = nullptr;
  Bones = model ? model->Bones : std::vector<DX9_CBone>{};
  UpdateBones();
}

bool DX9_CChara::SetMotionFrame(const std::vector<plat::Matrix>& locals) {
  // The matrices must come one per bone, in the chara's own bone order; on a wrong count the
  // current pose stays.
  if (locals.size() != Bones.size()) return false;
  for (size_t i = 0; i < locals.size(); ++i) Bones[i].Local = locals[i];
  UpdateBones();
  return true;
}
