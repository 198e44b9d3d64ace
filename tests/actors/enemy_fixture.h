// The command fixture with the enemy classes bound too, and helpers to read
// what an enemy did frame by frame.
#pragma once
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "actors/enemies.h"
#include "command_fixture.h"
#include "stage/stg_math.h"

enum EnemyIx : int32_t {
  kZako00 = 20,
  kZako01,
  kZako02,
  kZako03,
  kZako04,
  kZako05,
  kZako06,
  kZako07,
  kZako08,
  kZako09,
  kZako10,
};

class EnemyFixture : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    Add<ActSTG_Zako_00>(kZako00)->m_SoundTable = &table;
    Add<ActSTG_Zako_01>(kZako01)->m_SoundTable = &table;
    Add<ActSTG_Zako_02>(kZako02)->m_SoundTable = &table;
    Add<ActSTG_Zako_03>(kZako03)->m_SoundTable = &table;
    Add<ActSTG_Zako_04>(kZako04)->m_SoundTable = &table;
    Add<ActSTG_Zako_05>(kZako05)->m_SoundTable = &table;
    Add<ActSTG_Zako_06>(kZako06)->m_SoundTable = &table;
    Add<ActSTG_Zako_07>(kZako07)->m_SoundTable = &table;
    Add<ActSTG_Zako_08>(kZako08)->m_SoundTable = &table;
    Add<ActSTG_Zako_09>(kZako09)->m_SoundTable = &table;
    Add<ActSTG_Zako_10>(kZako10)->m_SoundTable = &table;
    shot = MakeChara(kNon);
  }

  // An enemy chara that is never culled (a huge bound radius keeps it in
  // view and inside the outer field) unless `cullable`.
  int32_t MakeEnemy(int32_t cls, const Params& values = {}, bool faces = false,
                    bool cullable = false) {
    const int32_t idx = MakeChara(cls, values);
    DX9_CChara* c = mgr.GetChara(idx);
    c->GameFlag[10] = faces;
    if (!cullable) c->BoundRadius = 1000.0f;
    return idx;
  }

  // Play chips of chara c created since the list had `from` entries.
  std::vector<Chip*> CreatedOf(int32_t c, size_t from = 0) const {
    std::vector<Chip*> out;
    for (size_t i = from; i < record.ActChipList.size(); ++i) {
      Chip* p = record.ActChipList[i];
      if (p && p->CharaIndex == c) out.push_back(p);
    }
    return out;
  }

  // Steps frames until `frames` have run; returns the frames (counted from
  // the scene start) on which chara c was created.
  std::vector<int> RunAndCollect(int frames, int32_t c) {
    std::vector<int> at;
    for (int i = 0; i < frames; ++i) {
      const size_t before = record.ActChipList.size();
      Step();
      for (size_t k = before; k < record.ActChipList.size(); ++k) {
        if (record.ActChipList[k] && record.ActChipList[k]->CharaIndex == c) at.push_back(frame);
      }
    }
    return at;
  }

  void SetSpeed(float s) { timer.m_SpeedFactor = s; }

  // A reference generator positioned where the process generator is now:
  // two draws are matched against the reference sequence for seed 5489.
  static std::mt19937 SyncedGenerator() {
    const uint32_t a = Rand_U32(), b = Rand_U32();
    std::mt19937 ref(5489u);
    uint32_t prev = ref();
    for (int i = 0; i < 20000000; ++i) {
      const uint32_t cur = ref();
      if (prev == a && cur == b) return ref;
      prev = cur;
    }
    ADD_FAILURE() << "process generator not found in the reference sequence";
    return ref;
  }

  static float RowAngle(const plat::Matrix& m) { return std::atan2(m.m[0][1], m.m[0][0]); }

  int32_t shot = -1;  // a do-nothing chara enemies fire
};
