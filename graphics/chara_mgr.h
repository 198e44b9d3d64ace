// The owner of everything 3D: 2048 chara slots, the motion slots, the model
// and motion load queues with their time-sliced load machines, and the
// per-frame chara draw requests.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/chara.h"
#include "platform/math.h"

namespace gpu {
class Device;
class Effect;
class VertexDecl;
}  // namespace gpu
class DX9_CCamera;
class EffectHandles;
class File_Manager;
struct File_Request;
class FrameTimer;

constexpr int32_t kCharaSlots = 2048;
constexpr int32_t kModelQueueSize = 2048;
constexpr int32_t kMotionQueueSize = 256;
constexpr int32_t kCharaReqMax = 4096;

struct ReqCharaLoad {
  uint8_t Kind = 0;  // 'M' load a model, 'E' erase a chara, 'D' delete one model
  std::string Path;  // model folder + name
  std::string Name;
  int32_t CharaSlot = -1;
  int32_t ModelSlot = -1;  // -1 = first empty slot
  static void AtExit();
};

struct ReqMotionLoad {
  uint8_t Kind = 0;  // 'A' load a motion, 'F' delete one
  std::string Path;
  std::string Name;
  int32_t Slot = -1;
  static void AtExit();
};

// One chara draw of the current frame.
struct ReqChara {
  uint8_t Kind = 'D';
  int32_t CharaSlot = -1;
  DX9_CChara* Chara = nullptr;  // filled when drawn
  plat::Matrix World;
  int32_t MotionSlot = -1;  // -1 = no motion
  int32_t Frame = 0;
  BoneOutputRef BoneOutput;
  float Color[4] = {1, 1, 1, 1};
  uint8_t Unused[16] = {};
  DX9_CCamera* Camera = nullptr;  // filled when drawn
};

class DX9_CCharaMgr {
 public:
  DX9_CCharaMgr();
  ~DX9_CCharaMgr();
  DX9_CCharaMgr(const DX9_CCharaMgr&) = delete;
  DX9_CCharaMgr& operator=(const DX9_CCharaMgr&) = delete;

  // Start-up (the framework): device, effect, folders, declaration.
  void SetDevice(gpu::Device* device) { Device = device; }
  void SetEffect(gpu::Effect* effect) { Effect = effect; }
  void SetFolders(const char* modelFolder, const char* motionFolder) {
    ModelFolder = modelFolder;
    MotionFolder = motionFolder;
  }
  bool CreateVertexDecl();

  // Charas. A slot's index is the chara's identity everywhere.
  int32_t NewChara();
  bool DeleteChara(int32_t slot);
  void DeleteAllChara();
  // The chara in slot, or null for a free slot or one outside 0..count-1.
  DX9_CChara* GetChara(int32_t slot) const;
  // Address of the slot itself (chips read their chara through it); null
  // outside 0..2047.
  DX9_CChara** GetCharaSlotPtr(int32_t slot);
  int32_t GetCharaCount() const { return CharaCount; }

  // Model loading.
  void RequestModel(const std::string& name, int32_t charaSlot, int32_t modelSlot);
  bool ReloadChara(int32_t charaSlot);
  // The erase request the stage loader queues for "STG_NOT_CHARA".
  void RequestEraseChara(int32_t charaSlot);
  // False (nothing queued) when the queue is full.
  bool PushLoadReq(const ReqCharaLoad& req);
  void LoadProc();
  int32_t ExecLoadReq();
  int32_t LoadModelStep(ReqCharaLoad* req);
  void PopLoadReq();
  bool IsModelLoading() const { return LoadCount > 0 || LoadState != 0; }

  // Motions.
  void RequestMotion(const std::string& name);
  bool PushMotionReq(const ReqMotionLoad& req);
  DX9_CMotion* FindMotion(const std::string& name) const;
  int32_t NewMotion(const std::string& name);
  DX9_CMotion* GetMotion(int32_t slot) const;
  int32_t GetMotionCount() const { return int32_t(Motions.size()); }
  // The stage loader appends its table entries (null = empty slot).
  int32_t AppendMotion(DX9_CMotion* motion);
  bool DeleteMotion(int32_t slot);
  void DeleteAllMotion();
  void MotionLoadProc();
  int32_t MotionLoadStep();
  void PopMotionReq();
  bool IsMotionLoading() const { return MotionCount > 0 || MotionState != 0; }
  // A load step waits on a file loader or a parse thread that is still at
  // work (and not on the main thread).
  bool IsWaitingOnWorker() const;

  // Drawing.
  void ClearReqChara() { ReqCount = 0; }
  int32_t AddReqChara(int32_t charaSlot, const plat::Matrix& world, int32_t motionSlot, int32_t frame,
                      BoneOutputRef boneOutput, float r, float g, float b, float a);
  void Draw(DX9_CCamera* camera);
  void SetRenderStates();
  bool DrawReq(ReqChara* req);
  bool ApplyMotion(ReqChara* req);
  void DrawModel(ReqChara* req, DX9_CChara* chara, DX9_CModel* model);
  // Passes left out since start-up because they could draw no pixel (every
  // vertex outside the view, or no pixel centre within reach of them), their
  // triangles, and the triangles of the passes drawn.
  uint64_t PassesLeftOut = 0, TrianglesLeftOut = 0, TrianglesDrawn = 0;
  bool SetMaterialParams(ReqChara* req, DX9_CChara* chara, DX9_CMeshPart* part);

  static void AtExit();

  FrameTimer* Timer = nullptr;
  File_Manager* FileMgr = nullptr;
  EffectHandles* Handles = nullptr;
  gpu::Device* Device = nullptr;
  gpu::Effect* Effect = nullptr;
  const char* ModelFolder = "";
  const char* MotionFolder = "";
  DX9_CChara* Charas[kCharaSlots] = {};
  int32_t CharaCount = 0;  // high-water mark
  gpu::VertexDecl* VertexDecl = nullptr;
  int32_t LoadState = 0;
  std::vector<ReqCharaLoad> LoadQueue;  // kModelQueueSize entries
  int32_t LoadCount = 0;
  std::vector<ReqChara> Reqs;  // kCharaReqMax entries
  int32_t ReqCount = 0;
  std::vector<DX9_CMotion*> Motions;  // owned; null = free slot
  int32_t MotionState = 0;
  std::vector<ReqMotionLoad> MotionQueue;  // kMotionQueueSize entries
  int32_t MotionCount = 0;

 private:
  void AttachModel();
  void AbortModelLoad();
  void AbortMotionLoad();
  bool ReportOnce(int code, const DX9_CChara* chara, const DX9_CMotion* motion);

  // Between load steps.
  DX9_CChara* loadChara_ = nullptr;
  uint64_t loadCharaSerial_ = 0;
  DX9_CModel* loadModel_ = nullptr;
  File_Request* loadFile_ = nullptr;
  ParseThread* loadJob_ = nullptr;
  DX9_CMotion* motionTarget_ = nullptr;
  File_Request* motionFile_ = nullptr;
  ParseThread* motionJob_ = nullptr;
  uint64_t nextSerial_ = 1;
  // Motion errors already shown: (chara serial, motion, code).
  std::set<std::tuple<uint64_t, const DX9_CMotion*, int>> reported_;
  std::vector<plat::Matrix> pose_;  // reused by ApplyMotion
  plat::Matrix reqWvp_;             // the request being drawn: world x view x projection
};

// Draws that can draw no pixel are left out (on by default); off draws
// every pass, for tests and benchmarks that compare the two.
void SetCharaCulling(bool on);

// Shading type of a loaded material: lambert 1 (texture, white tint), 2
// (texture, other tint), 3 (no texture); cgfxShader 5 ("ShadowOff" or
// "ShadowOn"), 4 (other); 0 otherwise (not drawn).
int32_t DecideShadingType(const DX9_CMaterial& m);

// The request being executed, one record each for models and motions.
ReqCharaLoad* GetCurrentCharaLoadReq();
ReqMotionLoad* GetCurrentMotionLoadReq();

DX9_CCharaMgr* GetCharaMgr();
