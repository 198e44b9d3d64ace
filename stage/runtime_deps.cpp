/*
 * Passes the stage code's requests on to the chara, sprite, motion, timer and camera objects. A
 * null manager, chara, motion or timer gives a neutral result (null, 0, false, -1 or a factor of
 * 1) or no action, so callers need no checks of their own. Matrix buffers for bones are handed
 * over together with their capacity. The one piece of state here is the scene camera, which
 * overrides the window's camera while it is set.
 */
#include "stage/runtime_deps.h"

#include "framework/frame_timer.h"
#include "framework/wnd_main.h"
#include "graphics/camera.h"
#include "graphics/chara.h"
#include "graphics/chara_mgr.h"
#include "graphics/sprite_mgr.h"

DX9_CChara* const* CharaSlotOf(DX9_CCharaMgr* mgr, int32_t index) {
  return mgr ? mgr->GetCharaSlotPtr(index) : nullptr;
}

DX9_CChara* CharaAt(DX9_CCharaMgr* mgr, int32_t index) {
  return mgr ? mgr->GetChara(index) : nullptr;
}

int32_t CharaBoneCount(const DX9_CChara* chara) { return chara ? chara->GetBoneNum() : 0; }

float CharaHitRadius(const DX9_CChara* chara, int32_t bone) {
  // The null test has to come first because the range test asks the chara for its bone count. With
  // 5 bones, 0 to 4 are read and 5 gives 0.
  if (!chara || bone < 0 || bone >= chara->GetBoneNum()) return 0.0f;
  return chara->Bones[bone].HitRadius;
}

float CharaBoundRadius(const DX9_CChara* chara) { return chara ? chara->BoundRadius : 0.0f; }

plat::Vec3 CharaBoundCenter(const DX9_CChara* chara) {
  if (!chara) return {};
  return {chara->BoundCenter[0], chara->BoundCenter[1], chara->BoundCenter[2]};
}

bool CharaGameFlag(const DX9_CChara* chara, int32_t n) {
  if (!chara || n < 0 || n >= CharaGameDef::kGameSlots) return false;
  return chara->GameFlag[n];
}

int32_t CharaGameInt(const DX9_CChara* chara, int32_t n) {
  if (!chara || n < 0 || n >= CharaGameDef::kGameSlots) return 0;
  return chara->GameInt[n];
}

// An implicit upcast: DX9_CChara derives from CharaGameDef. The result points into the chara
// itself, so it lives no longer than the chara.
const CharaGameDef* CharaDef(const DX9_CChara* chara) { return chara; }
void CharaResetPoseInto(DX9_CChara* chara, plat::Matrix* out, int32_t capacity) {
  if (!chara) return;
  // The output is set before ResetPose, which writes through it. The chara still holds it
  // afterwards, so the buffer must outlive that link or be dropped with CharaForgetBoneOutput.
  chara->BoneOutput = BoneOutputRef(out, capacity);
  chara->ResetPose();
}

void CharaForgetBoneOutput(DX9_CChara* chara, const plat::Matrix* out) {
  if (chara) chara->ReleaseBoneOutput(out);
}

DX9_CMotion* MotionOf(DX9_CCharaMgr* mgr, int32_t slot) {
  return mgr ? mgr->GetMotion(slot) : nullptr;
}

int32_t MotionFrameCount(const DX9_CMotion* motion) {
  return motion ? motion->GetFrameCount() : 0;
}

void QueueSpriteLoad(DX9_CSpriteMgr* mgr, int32_t id) {
  if (mgr) mgr->CreateSprite(id);
}

// The sprite manager's queue refuses requests past its capacity.
void QueueSpriteRelease(DX9_CSpriteMgr* mgr, int32_t id) {
  if (mgr) mgr->ReleaseSprite(id);
}
void QueueCharaLoad(DX9_CCharaMgr* mgr, int32_t index) {
  if (mgr) mgr->ReloadChara(index);
}

bool UnloadCharaModels(DX9_CCharaMgr* mgr, int32_t index) {
  DX9_CChara* chara = CharaAt(mgr, index);
  if (!chara) return false;
  // Cleared so that an unloaded chara keeps no pointer into a chip's matrices.
  chara->BoneOutput = nullptr;
  chara->UnloadModels();
  return true;
}

void QueueMotionLoad(DX9_CCharaMgr* mgr, int32_t slot) {
  // The request goes by the motion's name, not by its slot; an empty slot requests nothing.
  if (DX9_CMotion* motion = MotionOf(mgr, slot)) mgr->RequestMotion(motion->Name);
}

void FreeMotionFrames(DX9_CCharaMgr* mgr, int32_t slot) {
  if (DX9_CMotion* motion = MotionOf(mgr, slot)) motion->ReleaseFrames();
}

void ClearMotionLists(DX9_CCharaMgr* mgr) {
  if (!mgr) return;
  for (DX9_CMotion* motion : mgr->Motions) {
    if (motion) motion->BoneMap.clear();
  }
}

int32_t QueueCharaDraw(DX9_CCharaMgr* mgr, int32_t charaIndex, const plat::Matrix& world,
                       int32_t motion, int32_t frame, plat::Matrix* boneOut, int32_t boneCapacity,
                       const float colour[4]) {
  // A missing manager gives the same -1 as a full queue. The colour must point to four floats and
  // is not tested for null.
  if (!mgr) return -1;
  return mgr->AddReqChara(charaIndex, world, motion, frame, BoneOutputRef(boneOut, boneCapacity),
                          colour[0], colour[1], colour[2], colour[3]);
}

float SpeedFactorOf(const FrameTimer* timer) { return timer ? timer->SpeedFactor() : 1.0f; }

namespace {
// Borrowed: nothing here deletes it, so its owner must set it back to null before destroying the
// camera.
DX9_CCamera* g_SceneCamera = nullptr;
}

DX9_CCamera* SceneCamera(Wnd_Main* wnd) {
  if (g_SceneCamera) return g_SceneCamera;
  // With no camera set and a null wnd, the global main window must already exist.
  return &(wnd ? wnd : GetWndMain())->m_Camera;
}
void SetSceneCamera(DX9_CCamera* camera) { g_SceneCamera = camera; }
