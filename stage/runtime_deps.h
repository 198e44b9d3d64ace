// What the chip runtime needs from the 3D, 2D and timing services, in one
// place, with the bone-capacity rule: a chip holds at most
// Chip::kBoneCapacity bone matrices (its BoneCapacity), so nothing writes or
// reads past them.
#pragma once
#include <cstdint>

#include "platform/math.h"

class DX9_CCamera;
class DX9_CChara;
class DX9_CCharaMgr;
class DX9_CMotion;
class DX9_CSpriteMgr;
class FrameTimer;
class Wnd_Main;
struct CharaGameDef;

// Address of the manager's slot for a chara index; null outside its slots.
DX9_CChara* const* CharaSlotOf(DX9_CCharaMgr* mgr, int32_t index);
// The chara of an existing slot below the manager's count, or null.
DX9_CChara* CharaAt(DX9_CCharaMgr* mgr, int32_t index);
int32_t CharaBoneCount(const DX9_CChara* chara);
float CharaHitRadius(const DX9_CChara* chara, int32_t bone);
float CharaBoundRadius(const DX9_CChara* chara);
plat::Vec3 CharaBoundCenter(const DX9_CChara* chara);
// Game-definition slots; false / 0 outside 0..31.
bool CharaGameFlag(const DX9_CChara* chara, int32_t n);
int32_t CharaGameInt(const DX9_CChara* chara, int32_t n);
const CharaGameDef* CharaDef(const DX9_CChara* chara);
// Points the chara's bone output at out (capacity matrices) and writes the
// rest pose there.
void CharaResetPoseInto(DX9_CChara* chara, plat::Matrix* out, int32_t capacity);
// Clears the chara's bone output when it points at out.
void CharaForgetBoneOutput(DX9_CChara* chara, const plat::Matrix* out);

// Motion slot of the manager, or null (out of range or empty).
DX9_CMotion* MotionOf(DX9_CCharaMgr* mgr, int32_t slot);
// Frames loaded for the motion; 0 while its file has not been read.
int32_t MotionFrameCount(const DX9_CMotion* motion);

// Scene assets.
void QueueSpriteLoad(DX9_CSpriteMgr* mgr, int32_t id);
void QueueSpriteRelease(DX9_CSpriteMgr* mgr, int32_t id);
void QueueCharaLoad(DX9_CCharaMgr* mgr, int32_t index);
// Bone output := null, models unloaded (names kept). False for no chara.
bool UnloadCharaModels(DX9_CCharaMgr* mgr, int32_t index);
// Loads / frees the frames of an existing motion slot.
void QueueMotionLoad(DX9_CCharaMgr* mgr, int32_t slot);
void FreeMotionFrames(DX9_CCharaMgr* mgr, int32_t slot);
// Empties the bone map of every motion record.
void ClearMotionLists(DX9_CCharaMgr* mgr);
// One chara draw request of this frame; -1 when the queue is full. The draw
// writes at most boneCapacity bone matrices.
int32_t QueueCharaDraw(DX9_CCharaMgr* mgr, int32_t charaIndex, const plat::Matrix& world,
                       int32_t motion, int32_t frame, plat::Matrix* boneOut, int32_t boneCapacity,
                       const float colour[4]);

// Speed factor of the frame timer (60 / measured rate); 1 without a timer.
float SpeedFactorOf(const FrameTimer* timer);

// The camera scenes run with: the one set here, else the main window's.
DX9_CCamera* SceneCamera(Wnd_Main* wnd);
void SetSceneCamera(DX9_CCamera* camera);
