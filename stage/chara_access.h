// The few things the chip runtime needs from the 3D side, in one place, with
// the bone-capacity rule: a chip holds at most Chip::kBoneCapacity bone
// matrices, so nothing writes or reads past them.
#pragma once
#include <cstdint>

#include "platform/math.h"

class DX9_CChara;
class DX9_CCharaMgr;
class DX9_CMotion;
struct CharaGameDef;

// Address of the manager's slot for a chara index; null outside its slots.
DX9_CChara* const* CharaSlotOf(DX9_CCharaMgr* mgr, int32_t index);
int32_t CharaBoneCount(const DX9_CChara* chara);
float CharaHitRadius(const DX9_CChara* chara, int32_t bone);
float CharaBoundRadius(const DX9_CChara* chara);
plat::Vec3 CharaBoundCenter(const DX9_CChara* chara);
const CharaGameDef* CharaDef(const DX9_CChara* chara);
// Game-definition slots; false / 0 outside 0..31.
bool CharaGameFlag(const DX9_CChara* chara, int32_t n);
int32_t CharaGameInt(const DX9_CChara* chara, int32_t n);
// Points the chara's bone output at out and writes the rest pose there; a
// skeleton larger than capacity leaves the output unset and writes nothing.
void CharaResetPoseInto(DX9_CChara* chara, plat::Matrix* out, int32_t capacity);
// Clears the chara's bone output when it points at out.
void CharaForgetBoneOutput(DX9_CChara* chara, const plat::Matrix* out);

// Motion slot of the manager, or null (out of range or empty).
DX9_CMotion* MotionOf(DX9_CCharaMgr* mgr, int32_t slot);
// Frames loaded for the motion; 0 while its file has not been read.
int32_t MotionFrameCount(const DX9_CMotion* motion);
