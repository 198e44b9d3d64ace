// The model and motion load machines of the chara manager: queues, the
// time-sliced pumps and one state step per call.
#include "framework/file_manager.h"
#include "graphics/chara_mgr.h"
#include "graphics/chara_msg.h"
#include "graphics/chara_upload.h"
#include "platform/clock.h"
#include "platform/gpu_vertex.h"

namespace {
// Time is checked only between steps, so one long step can overrun its slice; the check then holds
// back the next step.
constexpr uint32_t kModelSliceMs = 12;
constexpr uint32_t kMotionSliceMs = 8;
}  // namespace

// May be called again, since the old declaration is released first. Without a Device the pointer
// ends up null and the result is false.
bool DX9_CCharaMgr::CreateVertexDecl() {
  if (VertexDecl) gpu::ReleaseVertexDeclaration(VertexDecl);
  VertexDecl = Device ? gpu::CreateVertexDeclaration(Device, CharaVertexElements()) : nullptr;
  return VertexDecl != nullptr;
}

// ---- queues

bool DX9_CCharaMgr::PushLoadReq(const ReqCharaLoad& req) {
  if (LoadCount >= kModelQueueSize) {
    CharaDebugPrint("model load queue full: request for '" + req.Name + "' dropped");
    return false;
  }
  // The vector already holds kModelQueueSize entries, so LoadCount, not size(), tells how many
  // requests wait.
  LoadQueue[size_t(LoadCount++)] = req;
  return true;
}

bool DX9_CCharaMgr::PushMotionReq(const ReqMotionLoad& req) {
  if (MotionCount >= kMotionQueueSize) {
    CharaDebugPrint("motion load queue full: request for '" + req.Name + "' dropped");
    return false;
  }
  MotionQueue[size_t(MotionCount++)] = req;
  return true;
}

// Copies the front request into the shared current record, where the later steps read it while the
// queue moves on. With three waiting, LoadCount drops to 2 and entries 1 and 2 move to 0 and 1.
void DX9_CCharaMgr::PopLoadReq() {
  if (LoadCount <= 0) return;
  *GetCurrentCharaLoadReq() = LoadQueue[0];
  --LoadCount;
  for (int32_t i = 0; i < LoadCount; ++i) LoadQueue[size_t(i)] = std::move(LoadQueue[size_t(i) + 1]);
}

void DX9_CCharaMgr::PopMotionReq() {
  if (MotionCount <= 0) return;
  *GetCurrentMotionLoadReq() = MotionQueue[0];
  --MotionCount;
  for (int32_t i = 0; i < MotionCount; ++i) MotionQueue[size_t(i)] = std::move(MotionQueue[size_t(i) + 1]);
}

// A modelSlot of 0 or more makes AttachModel replace the model there; a negative one makes it add
// the model.
void DX9_CCharaMgr::RequestModel(const std::string& name, int32_t charaSlot, int32_t modelSlot) {
  ReqCharaLoad r;
  r.Kind = 'M';
  r.Path = std::string(ModelFolder) + name;
  r.Name = name;
  r.CharaSlot = charaSlot;
  r.ModelSlot = modelSlot;
  PushLoadReq(r);
}

// Queues each model whose LoadMark is 0 for the slot it already holds, so the new copy takes its
// place. Step 1 still ends such a request if a model of that name counts as loaded. A missing
// chara also gives true.
bool DX9_CCharaMgr::ReloadChara(int32_t charaSlot) {
  DX9_CChara* c = GetChara(charaSlot);
  if (!c) return true;
  for (int32_t i = 0; i < c->GetModelCount(); ++i) {
    DX9_CModel* m = c->Models[size_t(i)];
    if (m && m->LoadMark == 0) RequestModel(m->Name, charaSlot, i);
  }
  return true;
}

// Shares the queue with the model loads, so the erase runs after the requests queued before it
// have ended.
void DX9_CCharaMgr::RequestEraseChara(int32_t charaSlot) {
  ReqCharaLoad r;
  r.Kind = 'E';
  r.CharaSlot = charaSlot;
  PushLoadReq(r);
}

void DX9_CCharaMgr::RequestMotion(const std::string& name) {
  ReqMotionLoad r;
  r.Kind = 'A';
  r.Path = std::string(MotionFolder) + name;
  r.Name = name;
  PushMotionReq(r);
}

bool DX9_CCharaMgr::IsWaitingOnWorker() const {
  auto busy = [](const File_Request* file, ParseThread* job) {
    return (file && !file->IsDone()) || (job && job->Working());
  };
  return (LoadState != 0 && busy(loadFile_, loadJob_)) || (MotionState != 0 && busy(motionFile_, motionJob_));
}

// ---- pumps

void DX9_CCharaMgr::LoadProc() {
  // A finished request brings the state back to 0, so the loop below can start the next one within
  // the same slice.
  if (LoadCount == 0 && LoadState == 0) return;
  const uint32_t start = plat::TimeGetTime();
  while (plat::TimeGetTime() - start < kModelSliceMs) LoadState = ExecLoadReq();
}

void DX9_CCharaMgr::MotionLoadProc() {
  if (MotionCount == 0 && MotionState == 0) return;
  const uint32_t start = plat::TimeGetTime();
  while (plat::TimeGetTime() - start < kMotionSliceMs) MotionState = MotionLoadStep();
}

// The result is the next LoadState, which LoadProc stores. Only 'M' enters the state machine, by
// returning 1; 'E' and 'D' are carried out within this call and leave the state at 0.
int32_t DX9_CCharaMgr::ExecLoadReq() {
  if (LoadState != 0) return LoadModelStep(GetCurrentCharaLoadReq());
  if (LoadCount == 0) return 0;
  PopLoadReq();
  ReqCharaLoad* req = GetCurrentCharaLoadReq();
  switch (req->Kind) {
    case 'M':
      return 1;
    case 'E':
      DeleteChara(req->CharaSlot);
      return 0;
    case 'D':
      if (DX9_CChara* c = GetChara(req->CharaSlot)) c->RemoveModel(req->ModelSlot);
      return 0;
    default:
      return 0;
  }
}

// ---- model machine

void DX9_CCharaMgr::AbortModelLoad() {
  // The parse thread was given the file's data and the model, so it is waited for before either is
  // freed below.
  if (loadJob_) {
    WaitParseThread(loadJob_);
    loadJob_ = nullptr;
  }
  if (loadFile_) {
    if (loadFile_->IsDone()) {
      loadFile_->Delete();
    } else {
      // A loader still owns it; wait, so its thread never writes freed memory.
      File_WaitDone(loadFile_);
      if (loadFile_->IsDone()) loadFile_->Delete();
    }
    loadFile_ = nullptr;
  }
  if (loadModel_) {
    ForgetUploadModel(loadModel_);
    delete loadModel_;
    loadModel_ = nullptr;
  }
  loadChara_ = nullptr;
  LoadState = 0;
}

// Returns the next state: the same number to wait, 0 to end the request. States 2 and 3 read the
// file, 4 and 5 parse it on a thread, 6 to 8 upload and bind textures, 9 and 10 upload vertices,
// 11 picks the shading and 12 attaches the model.
int32_t DX9_CCharaMgr::LoadModelStep(ReqCharaLoad* req) {
  switch (LoadState) {
    case 1: {
      loadChara_ = GetChara(req->CharaSlot);
      if (!loadChara_) return 0;
      // Kept for AttachModel, because the slot may hold another chara by the time the model is
      // ready.
      loadCharaSerial_ = loadChara_->Serial;
      DX9_CModel* have = loadChara_->FindModel(req->Name);
      if (have && have->IsLoaded()) return 0;
      return 2;
    }
    case 2:
      if (!FileMgr) FileMgr = GetFileManager();
      loadFile_ = FileMgr->Request(2, req->Path);
      return 3;
    case 3:
      if (!loadFile_->IsDone()) return 3;
      // A file without data ends the request here, before any model has been created.
      if (!loadFile_->data) {
        loadFile_->Delete();
        loadFile_ = nullptr;
        return 0;
      }
      return 4;
    case 4:
      loadModel_ = new DX9_CModel(req->Name);
      // The job gets a raw pointer into the file's data, so loadFile_ has to live until state 5
      // has waited for the job.
      loadJob_ = DX9_CModel::StartParseThread(new ParseThread, loadModel_, loadFile_->data.get(),
                                              loadFile_->size);
      return 5;
    case 5:
      loadJob_->PumpMessages();
      // The acquire order keeps later reads of the parsed model from moving ahead of this check.
      if (!loadJob_->Done.load(std::memory_order_acquire)) return 5;
      WaitParseThread(loadJob_);
      loadJob_ = nullptr;
      loadFile_->Delete();
      loadFile_ = nullptr;
      return 6;
    case 6:
      SetupTextureUpload(Device, loadModel_);
      return 7;
    case 7:
      return DX9_CLurTex::UploadStep() == 6 ? 8 : 7;
    case 8:
      for (auto& m : loadModel_->Materials) {
        m.Texture = GetModelTexture(m.TextureName);
        m.ToonTexture = GetModelTexture(m.ToonTextureName);
      }
      return 9;
    case 9:
      SetupVertexUpload(Device, loadModel_);
      return 10;
    case 10:
      return DX9_CModel::UploadVertexStep() == 6 ? 11 : 10;
    case 11:
      for (auto& m : loadModel_->Materials) m.ShadingType = DecideShadingType(m);
      return 12;
    case 12:
      AttachModel();
      return 0;
    default:
      return 0;
  }
}

int32_t DecideShadingType(const DX9_CMaterial& m) {
  if (m.Type == "lambert") {
    if (m.TextureName.empty()) return 3;
    // The comparison is exact: a textured lambert with tint 1, 1, 0.5 gives 2. Without a texture
    // the tint is not looked at.
    return m.Tint[0] == 1.0f && m.Tint[1] == 1.0f && m.Tint[2] == 1.0f ? 1 : 2;
  }
  if (m.Type == "cgfxShader")
    return m.ShadowOption == "ShadowOff" || m.ShadowOption == "ShadowOn" ? 5 : 4;
  return 0;
}

// Takes the model out of loadModel_ at once, so from here each exit either deletes it or hands it
// to the chara, and AbortModelLoad can't free it a second time.
void DX9_CCharaMgr::AttachModel() {
  const ReqCharaLoad* req = GetCurrentCharaLoadReq();
  DX9_CModel* model = loadModel_;
  loadModel_ = nullptr;
  ForgetUploadModel(model);
  // The chara may have been deleted (and its slot reused) while the model loaded.
  DX9_CChara* chara = GetChara(req->CharaSlot);
  // The pointer alone is not enough: a new chara could be allocated at the old address, and then
  // only Serial differs.
  if (!chara || chara != loadChara_ || chara->Serial != loadCharaSerial_) {
    CharaDebugPrint("model '" + model->Name + "' dropped: its chara went away during the load");
    delete model;
    loadChara_ = nullptr;
    return;
  }
  loadChara_ = nullptr;
  const int32_t n = chara->GetBoneNum();
  if (n == 0 && int32_t(model->Bones.size()) > kMaxCharaBones) {
    // A chip holds kMaxCharaBones matrices; such a skeleton could not be posed.
    CharaErrorBox(CharaFormat("0104: モデルを追加できません。ボーン構造の不一致 '%s'", model->Name.c_str()));
    delete model;
    return;
  }
  // The first model gives the chara its skeleton. Later ones must have the same number of bones: a
  // chara with 60 refuses a model with 61.
  if (n == 0) {
    chara->CopySkeleton(model);
  } else if (n != int32_t(model->Bones.size())) {
    CharaErrorBox(CharaFormat("0104: モデルを追加できません。ボーン構造の不一致 '%s'", model->Name.c_str()));
    delete model;
    return;
  }
  if (req->ModelSlot < 0) {
    chara->AddModel(model);
  } else {
    chara->RemoveModel(req->ModelSlot);
    chara->SetModel(req->ModelSlot, model);
  }
  chara->CalcBounds();
  chara->CalcBoundSphere();
}

// ---- motion machine

void DX9_CCharaMgr::AbortMotionLoad() {
  if (motionJob_) {
    WaitParseThread(motionJob_);  // its result is dropped with the job
    motionJob_ = nullptr;
  }
  if (motionFile_) {
    if (!motionFile_->IsDone()) File_WaitDone(motionFile_);
    if (motionFile_->IsDone()) motionFile_->Delete();
    motionFile_ = nullptr;
  }
  // The motion itself stays, as it belongs to Motions; only the pointer is dropped.
  motionTarget_ = nullptr;
  MotionState = 0;
}

int32_t DX9_CCharaMgr::MotionLoadStep() {
  // This points to the one shared record, so it shows the new request as soon as PopMotionReq has
  // filled it in state 0.
  ReqMotionLoad* req = GetCurrentMotionLoadReq();
  switch (MotionState) {
    case 0:
      if (MotionCount == 0) return 0;
      PopMotionReq();
      if (req->Kind == 'A') return 1;
      if (req->Kind == 'F') DeleteMotion(req->Slot);
      return 0;
    case 1:
      motionTarget_ = FindMotion(req->Name);
      // A motion with Frames is already loaded. One without them stays the target and is filled in
      // place, keeping its slot.
      if (motionTarget_ && motionTarget_->Frames) {
        motionTarget_ = nullptr;
        return 0;
      }
      return 2;
    case 2:
      if (!FileMgr) FileMgr = GetFileManager();
      motionFile_ = FileMgr->Request(3, req->Path);
      return 3;
    case 3:
      if (!motionFile_->IsDone()) return 3;
      // NewMotion runs only in state 4, so a failed read adds no motion slot.
      if (!motionFile_->data) {
        motionFile_->Delete();
        motionFile_ = nullptr;
        motionTarget_ = nullptr;
        CharaErrorBox(CharaFormat("0151: モーションファイル読込失敗 '%s'", req->Path.c_str()));
        return 0;
      }
      return 4;
    case 4:
      if (!motionTarget_) motionTarget_ = GetMotion(NewMotion(req->Name));
      motionJob_ = DX9_CMotion::StartParseThread(new ParseThread, motionTarget_, motionFile_->data.get(),
                                                 motionFile_->size);
      return 5;
    case 5:
      motionJob_->PumpMessages();
      if (!motionJob_->Done.load(std::memory_order_acquire)) return 5;
      // Installed here, on the main thread, so drawing never sees half a motion.
      if (!motionTarget_->Frames) DX9_CMotion::InstallParsed(motionJob_);
      // The job is given up only after InstallParsed has used it, and the file only after the job.
      WaitParseThread(motionJob_);
      motionJob_ = nullptr;
      motionFile_->Delete();
      motionFile_ = nullptr;
      motionTarget_ = nullptr;
      return 0;
    default:
      return 0;
  }
}
