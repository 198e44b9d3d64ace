/*
 * Does the work the actor classes share: making and finding chips, stepping motions, reading hits,
 * steering, damage and removal. New chips enter the play record's ActChipList, while the searches
 * read its DrawChipList. Progress is kept on the chip: the motion sequences set a request and a
 * loop count, and StepMotion carries them out. A remembered chip is a pointer with a serial,
 * looked up in the draw list before it is read. Damage and culling clear Alive and leave the chip
 * object in place.
 */
#include "stage/act_services.h"

#include <cmath>
#include <string>

#include "framework/error_box.h"
#include "game/play_record.h"
#include "graphics/chara.h"
#include "sound/sound_table.h"
#include "stage/act_base.h"
#include "stage/chip.h"
#include "stage/hit_check.h"
#include "stage/runtime_deps.h"
#include "graphics/chara_game_def.h"

namespace {
constexpr int32_t kPlayerShot = 2;

bool SameName(const DX9_CChara* chara, const std::string& name) {
  const CharaGameDef* def = CharaDef(chara);
  return def && def->ClassName == name;
}

// True the first time for a chara; never for no chara.
bool FirstReport(DX9_CChara* chara) {
  if (!chara) return false;
  if (chara->ChipLimitReported) return false;
  // The flag is shared by CreateChip and CreationCount, so a chara reported by one stays quiet in
  // the other.
  chara->ChipLimitReported = true;
  return true;
}

const char* NameOf(const DX9_CChara* chara) { return chara ? chara->Name.c_str() : ""; }

// FindNearestChip over the whole draw list.
Chip* ScanNearest(const PlayRecord* rec, int32_t attr, const Chip* from) {
  Chip* best = nullptr;
  // Also a range limit: a chip this far away or farther is not chosen, even when it is the sole
  // match.
  float bestDist = 999999.9f;
  for (Chip* c : rec->DrawChipList) {
    if (!c) continue;
    DX9_CChara* chara = c->GetChara();
    if (!chara || CharaGameInt(chara, 0) != attr) continue;
    // Without a reference chip the first match wins, on screen or not.
    if (!from) return c;
    if (!rec->IsOnScreen(c->X(), c->Y(), 0.0f)) continue;
    const float d = GetDistance3D(c->Pos(), from->Pos());
    if (d < bestDist) {
      bestDist = d;
      best = c;
    }
  }
  return best;
}
}  // namespace

Chip* GameAct_Base::CreateChip(int32_t charaIndex, Chip* parent, const plat::Matrix& m) {
  if (charaIndex < 0) return nullptr;
  // Tested before Chip::Create, so a refused request builds nothing: with 4095 play chips one more
  // is made, with 4096 none.
  if (m_PlayRecord->ActChipList.size() >= size_t(kMaxPlayChips)) {
    if (!CharaSlotOf(m_CharaMgr, charaIndex)) return nullptr;
    DX9_CChara* chara = CharaAt(m_CharaMgr, charaIndex);
    if (FirstReport(chara))
      DebugPrint("chara %d \"%s\" not created: %d play chips already exist\n", charaIndex,
                 NameOf(chara), kMaxPlayChips);
    return nullptr;
  }
  Chip* chip = Chip::Create(m_CharaMgr, charaIndex, m);
  if (!chip) return nullptr;
  PlayRecord* rec = m_PlayRecord;
  ++rec->ChipSerial;
  // Serials never wrap onto "nobody" (0) or the placed chips' serial.
  if (rec->ChipSerial == 0 || rec->ChipSerial == Chip::kPlacedSerial) rec->ChipSerial = 1;
  chip->Serial = rec->ChipSerial;
  chip->Parent = parent;
  // Copied while the parent is known to be live; ParentInDrawList later uses it to reject another
  // chip at the same address.
  chip->ParentSerial = parent ? parent->Serial : 0;
  rec->ActChipList.push_back(chip);
  return chip;
}

// A count up to the limit passes unchanged, zero and negatives included; 100000 becomes 4096. The
// report is charged to the creator's chara, not to the one being made.
int32_t GameAct_Base::CreationCount(Chip* creator, int32_t charaIndex, int32_t n) const {
  if (charaIndex < 0 || !CharaSlotOf(m_CharaMgr, charaIndex)) return 0;
  if (n <= kMaxChipsPerCreation) return n;
  DX9_CChara* chara = creator ? creator->GetChara() : nullptr;
  if (FirstReport(chara))
    DebugPrint("chara %d \"%s\" asks for %d chips at once: only %d are made\n",
               creator ? creator->CharaIndex : -1, NameOf(chara), n, kMaxChipsPerCreation);
  return kMaxChipsPerCreation;
}

Chip* GameAct_Base::FindNearestChip(int32_t attr, const Chip* from) const {
  PlayRecord* rec = m_PlayRecord;
  if (!rec->DrawIndex.IsOpen()) return ScanNearest(rec, attr, from);
  // The scan's answer from the chips of the slots whose chara has attr:
  // the first in list order, or the nearest on screen with the earlier
  // entry winning a tie, as the scan's strict compare keeps it.
  Chip* best = nullptr;
  uint32_t bestPos = 0;
  float bestDist = 999999.9f;
  const std::vector<DrawChipIndex::Group>& groups = rec->DrawIndex.Groups(rec->DrawChipList);
  const DrawChipIndex::Entry* entries = rec->DrawIndex.Entries();  // after a rebuild
  for (const DrawChipIndex::Group& g : groups) {
    const DX9_CChara* chara = *g.Slot;
    if (!chara || CharaGameInt(chara, 0) != attr) continue;
    // Groups come in the order of their first entries.
    if (!from) return entries[g.Begin].C;
    for (uint32_t i = g.Begin; i < g.End; ++i) {
      Chip* c = entries[i].C;
      if (!rec->IsOnScreen(c->X(), c->Y(), 0.0f)) continue;
      const float d = GetDistance3D(c->Pos(), from->Pos());
      // Groups are visited one after another, so a later group can hold an earlier list entry. If
      // the best is at distance 50 with Pos 7, a chip at 50 with Pos 3 replaces it, which is the
      // one the scan would have kept.
      if (d < bestDist || (best && d == bestDist && entries[i].Pos < bestPos)) {
        bestDist = d;
        best = c;
        bestPos = entries[i].Pos;
      }
    }
  }
  return best;
}

Chip* GameAct_Base::FindChipByClassName(const std::string& name) const {
  for (Chip* c : m_PlayRecord->DrawChipList) {
    if (c && SameName(c->GetChara(), name)) return c;
  }
  return nullptr;
}

int32_t GameAct_Base::CountChipByClassName(const std::string& name) const {
  int32_t n = 0;
  for (Chip* c : m_PlayRecord->DrawChipList) {
    if (c && SameName(c->GetChara(), name)) ++n;
  }
  return n;
}

bool GameAct_Base::IsChipInDrawList(const Chip* chip) const {
  if (!chip) return false;
  for (const Chip* c : m_PlayRecord->DrawChipList) {
    if (c == chip) return true;
  }
  return false;
}

bool GameAct_Base::IsChipInDrawList(const Chip* chip, uint32_t serial) const {
  // Only an entry of the list is read: it is a live chip.
  return IsChipInDrawList(chip) && chip->Serial == serial;
}

Chip* GameAct_Base::ParentInDrawList(const Chip* chip) const {
  if (!chip || !chip->Parent) return nullptr;
  return IsChipInDrawList(chip->Parent, chip->ParentSerial) ? chip->Parent : nullptr;
}

// Moves the chip's motion on by one frame's worth of time. With game value 1 at 30 and a speed
// factor of 1 the rate is 0.5, so a new motion goes from -1 to -0.5, is raised to 0, and then
// shows 0.5, 1 and so on.
bool GameAct_Base::StepMotion(Chip* chip) {
  if (!chip) return false;
  DX9_CChara* chara = chip->GetChara();
  if (chip->MotionRequest != chip->MotionCurrent) {
    chip->MotionFrame = -1.0f;
    chip->MotionCurrent = chip->MotionRequest;
  }
  // Resolved from the slot every step, so a motion record deleted since
  // the last step is never followed.
  chip->Motion = MotionOf(m_CharaMgr, chip->MotionCurrent);
  const int32_t frames = MotionFrameCount(chip->Motion);
  // A motion without frames returns false, so one whose file is not read yet does not count as
  // finished.
  if (frames <= 0 || chip->MotionLoops == 0) {
    // Hold a frame the draw can use; a new motion still starts from -1.
    if (chip->MotionFrame < 0.0f) {
      chip->MotionFrame = 0.0f;
      // Remembers that this 0 is only a held frame. The next playing step goes back to -1 first,
      // so at rate 0.5 it shows 0 and not 0.5.
      chip->MotionRestart = 1;
    }
    return frames > 0;
  }
  if (chip->MotionRestart) {
    if (chip->MotionFrame == 0.0f) chip->MotionFrame = -1.0f;
    chip->MotionRestart = 0;
  }
  const float rate =
      static_cast<float>(CharaGameInt(chara, 1)) / 60.0f * SpeedFactorOf(m_FrameTimer);
  chip->MotionFrame += rate;
  const float n = static_cast<float>(frames);
  if (chip->MotionLoops == -1) {
    // Endless play wraps at n, so the last frame gets its full time; counted play stops as soon as
    // it passes n - 1.
    if (chip->MotionFrame >= n) chip->MotionFrame = 0.0f;
  } else if (chip->MotionFrame > n - 1.0f) {
    // A count below -1 (from stage data) holds the last frame as it is:
    // counting it down would only run it into the bottom of the range.
    if (chip->MotionLoops > 0) chip->MotionLoops -= 1;
    // With 10 frames and a count of 2, passing 9 restarts at 0 with count 1; passing 9 again makes
    // the count 0 and holds frame 9. The step after that returns true.
    chip->MotionFrame = chip->MotionLoops > 0 ? 0.0f : n - 1.0f;
  }
  if (chip->MotionFrame < 0.0f) chip->MotionFrame = 0.0f;
  return false;
}

// MotionStep must be 0 to begin. The call that sees the loop count reach 0 still returns false;
// the following one returns true.
bool PlayMotionOnce(Chip* chip, int32_t m) {
  switch (chip->MotionStep) {
    case 0:
      // StepMotion rewinds only when the request changes, so playing the same motion again needs
      // this.
      chip->MotionFrame = -1.0f;
      chip->MotionLoops = 1;
      chip->MotionRequest = m;
      chip->MotionStep = 1;
      return false;
    case 1:
      if (chip->MotionLoops == 0) chip->MotionStep = 2;
      return false;
    default:
      return chip->MotionStep >= 2;
  }
}

bool PlayMotionThenLoop(Chip* chip, int32_t a, int32_t b) {
  switch (chip->MotionStep) {
    case 0:
      chip->MotionLoops = 1;
      chip->MotionFrame = -1.0f;
      chip->MotionRequest = a;
      chip->MotionStep = 1;
      return false;
    case 1:
      if (chip->MotionLoops == 0) chip->MotionStep = 2;
      return false;
    case 2:
      chip->MotionLoops = -1;
      // No rewind here: a different b is started by StepMotion, while b equal to a continues from
      // the last frame.
      chip->MotionRequest = b;
      chip->MotionStep = 3;
      return false;
    default:
      return chip->MotionStep >= 3;
  }
}

float GetDistance3D(const plat::Vec3& a, const plat::Vec3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

namespace {
Chip* SearchRecord(const HitRecord& rec, int32_t attr) {
  // HitCount may run past the array, so the walk stops at its capacity.
  const int32_t count = rec.HitCount < HitRecord::kMaxCount ? rec.HitCount : HitRecord::kMaxCount;
  for (int32_t i = 0; i < count; ++i) {
    const HitRecord* other = rec.Hits[i];
    if (other && other->Owner && other->Chara && CharaGameInt(other->Chara, 0) == attr) {
      return other->Owner;
    }
  }
  return nullptr;
}

// Records filled before chips were deleted may lead to freed chips.
bool RecordsReadable(const Chip* chip) {
  return chip && chip->HitGeneration == CurrentHitGeneration();
}
}  // namespace

Chip* FindHitChipByAttr(const Chip* chip, int32_t attr) {
  if (!RecordsReadable(chip)) return nullptr;
  for (const HitRecord& rec : chip->HitRecords) {
    if (Chip* c = SearchRecord(rec, attr)) return c;
  }
  return nullptr;
}

Chip* FindHitChipOnBone(const Chip* chip, int32_t bone) {
  if (!RecordsReadable(chip)) return nullptr;
  if (bone >= 0 && bone < static_cast<int32_t>(chip->HitRecords.size())) {
    return SearchRecord(chip->HitRecords[bone], kPlayerShot);
  }
  return FindHitChipByAttr(chip, kPlayerShot);
}

// Expects (vx, vy) to have length s already: the dot products then compare angles, and a turned
// vector keeps its length. With (2, 0), s 2, a 60 degree limit and a target straight along +y, the
// wanted (0, 2) gives 0 against 2, too far to turn at once. Of (1, 1.73) and (1, -1.73) the first
// points closer to the target and is taken.
void SteerToward(float* vx, float* vy, float x0, float y0, float x1, float y1, float s,
                 float maxTurnDeg) {
  const float dx = x1 - x0, dy = y1 - y0;
  const float d = std::sqrt(dx * dx + dy * dy);
  float tx, ty;
  if (d == 0.0f) {
    // The points coincide and give no direction; a fixed one avoids dividing by zero.
    tx = 0.0f;
    ty = s;
  } else {
    tx = dx / d * s;
    ty = dy / d * s;
  }
  const float a = maxTurnDeg * 3.1415927f / 180.0f;
  const float c = std::cos(a), sn = std::sin(a);
  const float px = *vx, py = *vy;
  const float rpx = px * c - py * sn, rpy = px * sn + py * c;
  const float rmx = px * c + py * sn, rmy = py * c - px * sn;
  if (tx * px + ty * py >= px * rpx + py * rpy) {
    *vx = tx;
    *vy = ty;
  } else if (dx * rpx + dy * rpy >= dx * rmx + dy * rmy) {
    *vx = rpx;
    *vy = rpy;
  } else {
    *vx = rmx;
    *vy = rmy;
  }
}

// Reads the serial at once, so c must be live or null here; afterwards the reference may outlast
// the chip.
void ChipRef::Set(Chip* c) {
  chip = c;
  serial = c ? c->Serial : 0;
}

Chip* ChipRef::Get(const GameAct_Base* act) const {
  return act && act->IsChipInDrawList(chip, serial) ? chip : nullptr;
}

bool ActSTG_Base::TakeDamage(Chip* chip, int32_t explosionChara, int32_t damageSound,
                             int32_t explosionSound, const float flash[4]) {
  Chip* h = FindHitChipByAttr(chip, kPlayerShot);
  if (!h) {
    for (float& c : chip->Colour) c = 1.0f;
    return false;
  }
  const DX9_CChara* hChara = h->GetChara();
  // Flag 11 lets a shot survive its hit; other shots are used up even when their power is 0.
  if (!CharaGameFlag(hChara, 11)) h->Alive = 0;
  const int32_t power = CharaGameInt(hChara, 3);
  // A surviving shot can touch the chip for many frames but hurts it once. Just the latest serial
  // is kept, so hits by shots 5, 6 and 5 again count three times.
  if (h->Serial == chip->LastAttacker || power == 0) return true;
  // Saturates so that a huge power cannot wrap the hit points back to a positive value.
  chip->HitPoints = SaturatingSub(chip->HitPoints, power);
  chip->LastAttacker = h->Serial;
  if (chip->HitPoints <= 0) {
    m_PlayRecord->AddKillScore(CharaGameInt(chip->GetChara(), 4));
    plat::Matrix m;
    m.m[3][0] = chip->X();
    m.m[3][1] = chip->Y();
    m.m[3][2] = chip->Z();
    CreateChip(explosionChara, nullptr, m);
    if (m_SoundTable) m_SoundTable->Play(explosionSound);
    chip->Alive = 0;
    return true;
  }
  for (int i = 0; i < 4; ++i) chip->Colour[i] = flash[i];
  if (m_SoundTable) m_SoundTable->Play(damageSound);
  return true;
}

bool ActSTG_Base::CullOffField(Chip* chip) {
  const PlayRecord* rec = m_PlayRecord;
  // A chip that starts outside the screen is left alone until it has been on screen once; Seen
  // then stays set.
  if (!chip->Seen) {
    chip->Seen = rec->IsOnScreen(chip->X(), chip->Y(), 0.0f) ? 1 : 0;
    if (!chip->Seen) return false;
  }
  const DX9_CChara* chara = chip->GetChara();
  // The bounding radius goes into the field test, so size counts as well as the centre.
  const float r = chara ? CharaBoundRadius(chara) : 0.0f;
  if (rec->IsInOuterField(chip->X(), chip->Y(), r)) return false;
  chip->Alive = 0;
  return true;
}
