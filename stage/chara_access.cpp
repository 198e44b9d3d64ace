/*
 * Answers the chip runtime's questions about charas and motions with fixed results: null slots and
 * motions, zero counts and radii, false flags. CreationCount therefore gives 0, and StepMotion
 * holds frame 0 and returns false.
 */
#include "stage/chara_access.h"

#include "graphics/chara.h"
#include "graphics/chara_mgr.h"

// Stand-ins until the chara records land: every slot is empty.
DX9_CChara* const* CharaSlotOf(DX9_CCharaMgr*, int32_t) { return nullptr; }
int32_t CharaBoneCount(const DX9_CChara*) { return 0; }
float CharaHitRadius(const DX9_CChara*, int32_t) { return 0.0f; }
float CharaBoundRadius(const DX9_CChara*) { return 0.0f; }
plat::Vec3 CharaBoundCenter(const DX9_CChara*) { return {}; }
// The chara converts to its base CharaGameDef, which needs the full class from chara.h.
const CharaGameDef* CharaDef(const DX9_CChara* chara) { return chara; }
bool CharaGameFlag(const DX9_CChara*, int32_t) { return false; }
int32_t CharaGameInt(const DX9_CChara*, int32_t) { return 0; }
void CharaResetPoseInto(DX9_CChara*, plat::Matrix*, int32_t) {}
void CharaForgetBoneOutput(DX9_CChara*, const plat::Matrix*) {}
DX9_CMotion* MotionOf(DX9_CCharaMgr*, int32_t) { return nullptr; }
int32_t MotionFrameCount(const DX9_CMotion*) { return 0; }
