/*
 * Creates, resets and deletes chips, keeping bone matrices and hit records in step with the chara
 * in the chip's slot. Create sets the start matrix and slot that Reset reads, then leaves the rest
 * of the setup to Reset. Bone storage and hit records are also pointed at from outside the chip,
 * so the chara is told to forget a buffer and the hit generation moves on when they go.
 */
#include "stage/chip.h"

#include <algorithm>
#include <cmath>

#include "stage/runtime_deps.h"
#include "stage/hit_check.h"

Chip* Chip::Create(DX9_CCharaMgr* mgr, int32_t charaIndex, const plat::Matrix& start) {
  if (charaIndex < 0) return nullptr;
  DX9_CChara* const* slot = CharaSlotOf(mgr, charaIndex);
  if (!slot) return nullptr;
  auto* chip = new Chip();
  chip->CharaIndex = charaIndex;
  chip->StartMatrix = start;
  chip->CharaSlot = slot;
  Reset(chip);
  return chip;
}

bool Chip::Reset(Chip* chip) {
  if (!chip) return false;
  chip->Seen = 0;
  chip->Timer = 0.0f;
  chip->SceneEndRequest = 0;
  chip->MotionFrame = 0.0f;
  chip->MotionRestart = 0;
  chip->Parent = nullptr;
  chip->ParentSerial = 0;
  chip->Counter = 0;
  chip->State = 0;
  chip->SubState = 0;
  chip->Motion = nullptr;
  for (float& c : chip->Colour) c = 1.0f;
  chip->World = chip->StartMatrix;
  chip->Alive = 1;
  chip->MotionRequest = -1;
  ResetHitRecords(chip);
  if (DX9_CChara* chara = chip->GetChara()) {
    const int32_t bones = std::clamp(CharaBoneCount(chara), 0, kBoneCapacity);
    // The buffer only grows: after 20 and then 35 bones, a reset with 10 keeps the room for 35.
    if (bones > chip->BoneCapacity) {
      CharaForgetBoneOutput(chara, chip->BoneMatrices.get());
      chip->RetiredBones = std::move(chip->BoneMatrices);
      chip->BoneMatrices = std::make_unique<plat::Matrix[]>(static_cast<size_t>(bones));
      chip->BoneCapacity = bones;
    }
    CharaResetPoseInto(chara, chip->BoneMatrices.get(), chip->BoneCapacity);
  }
  SetChipRadius(chip);
  return true;
}

bool Chip::ResetHitRecords(Chip* chip) {
  if (!chip) return false;
  // Other chips' records may point into the old ones.
  if (!chip->HitRecords.empty()) InvalidateHitRecords();
  chip->HitRecords.clear();
  // The current generation is never 0, so the new records count as unfilled until a hit check
  // gathers this chip.
  chip->HitGeneration = 0;
  DX9_CChara* chara = chip->GetChara();
  if (!chara) return false;
  const int32_t bones = CharaBoneCount(chara);
  chip->HitRecords.resize(static_cast<size_t>(std::max(bones, 0)));
  for (int32_t b = 0; b < bones; ++b) {
    HitRecord& rec = chip->HitRecords[b];
    rec.Owner = chip;
    rec.Chara = chara;
    rec.Bone = b;
  }
  return true;
}

plat::Vec3 GetMatrixScale(const plat::Matrix& m) {
  auto len = [&](int r) {
    return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]);
  };
  return {len(0), len(1), len(2)};
}

bool SetChipRadius(Chip* chip) {
  if (!chip) return false;
  DX9_CChara* chara = chip->GetChara();
  if (!chara) {
    chip->Radius = 0.0f;
    return false;
  }
  const plat::Vec3 s = GetMatrixScale(chip->World);
  // The largest scale keeps the sphere around an unevenly scaled chara: radius 2 with scales 1, 3
  // and 2 gives 6.
  chip->Radius = CharaBoundRadius(chara) * std::max(s.x, std::max(s.y, s.z));
  return true;
}

void DeleteChip(Chip* chip) {
  if (!chip) return;
  // Both buffers are freed with the chip, so the chara must drop them first.
  if (DX9_CChara* chara = chip->GetChara()) {
    CharaForgetBoneOutput(chara, chip->BoneMatrices.get());
    CharaForgetBoneOutput(chara, chip->RetiredBones.get());
  }
  delete chip;
  InvalidateHitRecords();
}
