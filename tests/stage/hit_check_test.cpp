/*
 * Checks the hit check at its edges: which sphere pairs are recorded, which chips take part, what
 * happens past the limits and how equal sort keys are ordered. The update tests build charas and
 * chips through the fixture, run HitCheck_Update on a list, then read the chips' HitRecords and
 * the SphereCount and KeyCount left in the shared work object. The sort test needs no chips: it
 * runs HitCheck_SortKeys and a plain quicksort on copies of the same keys and compares the
 * results.
 */
#include <set>

#include "runtime_fixture.h"
#include "stage/act_services.h"

namespace {

using HitCheckTest = RuntimeFixture;

TEST_F(HitCheckTest, DistanceRadiusAndCharaRules) {
  struct Case {
    const char* what;
    float dx;
    float r1, r2;
    bool sameChara;
    float scale2;
    bool hit;
  };
  // The reach is r1 + r2 * scale2 and the comparison is strict: at 1 + 1 = 2 a distance of 2.0
  // misses and 1.999 hits. Scaling the second chip by 2 gives 1 + 1 * 2 = 3, so 2.9 hits and 3.1
  // misses.
  const Case cases[] = {
      {"exactly touching", 2.0f, 1, 1, false, 1, false},
      {"just inside", 1.999f, 1, 1, false, 1, true},
      {"same chara", 0.0f, 1, 1, true, 1, false},
      {"radius 0 never hits", 0.0f, 0, 1, false, 1, false},
      {"scaled by 2 reaches twice as far", 2.9f, 1, 1, false, 2, true},
      {"scaled by 2, beyond", 3.1f, 1, 1, false, 2, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CharaShape s1, s2;
    s1.hitRadii = {k.r1};
    s2.hitRadii = {k.r2};
    const int32_t c1 = MakeChara(s1);
    // Sharing the index puts two chips on one chara, which must not hit each other even at
    // distance 0.
    const int32_t c2 = k.sameChara ? c1 : MakeChara(s2);
    Chip* a = MakeChip(c1, 0, 0);
    plat::Matrix m;
    plat::MatrixScaling(&m, k.scale2, k.scale2, k.scale2);
    // Set after MatrixScaling, which fills the whole matrix and would wipe the position.
    m.m[3][0] = k.dx;
    chips.emplace_back(Chip::Create(mgr.get(), c2, m));
    Chip* b = chips.back().get();
    HitCheck_Update(hits.get(), {a, b});
    EXPECT_EQ(a->HitRecords[0].HitCount, k.hit ? 1 : 0);
    EXPECT_EQ(b->HitRecords[0].HitCount, k.hit ? 1 : 0);
    if (k.hit) {
      EXPECT_EQ(a->HitRecords[0].Hits[0], &b->HitRecords[0]);
      EXPECT_EQ(b->HitRecords[0].Hits[0], &a->HitRecords[0]);
    }
    // A radius of 0 yields no sphere, so that case leaves just the second chip's. Misses and
    // same-chara pairs still count two.
    EXPECT_EQ(hits->SphereCount, k.r1 > 0 ? 2 : 1);
  }
}

TEST_F(HitCheckTest, OnlyLiveCollidableChipsTakePartAndOthersKeepTheirRecords) {
  CharaShape off;
  off.flags = {};
  const int32_t c1 = MakeChara({});
  const int32_t c2 = MakeChara({});
  const int32_t c3 = MakeChara(off);
  Chip* a = MakeChip(c1, 0, 0);
  Chip* dead = MakeChip(c2, 0.5f, 0);
  Chip* noFlag = MakeChip(c3, 0.5f, 0);
  dead->Alive = 0;
  // Both chips sit 0.5 from a, well within reach, so they would hit if they took part. The odd
  // counts 5 and 6 show that their records are not even cleared.
  dead->HitRecords[0].HitCount = 5;
  noFlag->HitRecords[0].HitCount = 6;
  HitCheck_Update(hits.get(), {a, dead, noFlag, nullptr});
  EXPECT_EQ(a->HitRecords[0].HitCount, 0);
  EXPECT_EQ(dead->HitRecords[0].HitCount, 5);
  EXPECT_EQ(noFlag->HitRecords[0].HitCount, 6);

  HitCheck_Update(hits.get(), {});
  EXPECT_EQ(hits->SphereCount, 0);
  EXPECT_EQ(hits->KeyCount, 0);
}

TEST_F(HitCheckTest, ThirtySecondHitIsNotCountedAndTheFirstThirtyOneStay) {
  const int32_t target = MakeChara({});
  Chip* t = MakeChip(target, 0, 0);
  std::vector<Chip*> list{t};
  // The furthest of the 33 is 0.32 from the target against a reach of 2, so all of them overlap
  // it, two more than a record holds.
  for (int i = 0; i < 33; ++i) list.push_back(MakeChip(MakeChara({}), 0.01f * float(i), 0));
  HitCheck_Update(hits.get(), list);
  const HitRecord& r = t->HitRecords[0];
  EXPECT_EQ(r.HitCount, HitRecord::kMaxCount);
  std::set<const Chip*> owners;
  // A set drops duplicates, so a size of 31 proves that each stored hit comes from a different
  // chip.
  for (int i = 0; i < r.HitCount; ++i) owners.insert(r.Hits[i]->Owner);
  EXPECT_EQ(owners.size(), 31u);
  EXPECT_EQ(owners.count(t), 0u);
}

TEST_F(HitCheckTest, SpheresPastTheLimitAreDropped) {
  // 4096 one-bone chips far apart, then two touching ones past the limit.
  const int32_t c = MakeChara({});
  std::vector<Chip*> list;
  // The row at y = 100 stays clear of the two late chips at y = 0, which would hit each other if
  // they got spheres.
  for (int i = 0; i < HitCheckWork::kMaxSpheres; ++i) list.push_back(MakeChip(c, 10.0f * float(i), 100));
  Chip* late1 = MakeChip(MakeChara({}), 0, 0);
  Chip* late2 = MakeChip(MakeChara({}), 0, 0);
  list.push_back(late1);
  list.push_back(late2);
  late1->HitRecords[0].HitCount = 3;
  HitCheck_Update(hits.get(), list);
  EXPECT_EQ(hits->SphereCount, HitCheckWork::kMaxSpheres);
  // Each sphere has a start key and an end key: 2 * 4096 = 8192.
  EXPECT_EQ(hits->KeyCount, 2 * HitCheckWork::kMaxSpheres);
  EXPECT_EQ(late1->HitRecords[0].HitCount, 0);  // cleared, but no sphere
  EXPECT_EQ(late2->HitRecords[0].HitCount, 0);
}

TEST_F(HitCheckTest, RecordsThatNoLongerMatchTheSkeletonStayOut) {
  const int32_t c1 = MakeChara({});
  const int32_t c2 = MakeChara({});
  Chip* a = MakeChip(c1, 0, 0);
  Chip* b = MakeChip(c2, 0, 0);
  // The chip keeps the single record made for its old one-bone skeleton, so its record count and
  // the bone count now differ. Both chips share one position and would hit otherwise.
  mgr->GetChara(c2)->Bones.resize(3);  // reloaded with another skeleton
  HitCheck_Update(hits.get(), {a, b});
  EXPECT_EQ(a->HitRecords[0].HitCount, 0);
  EXPECT_EQ(hits->SphereCount, 1);
}

// The sort as stated: recursive, middle element swapped to the front as
// pivot, strict less-than, Lomuto partition.
void ReferenceSort(HitKey* k, int first, int last) {
  if (first >= last) return;
  // This swap is why equal keys do not keep their input order: three equal keys A, B, C come out
  // as B, A, C.
  std::swap(k[first], k[(first + last) / 2]);
  const float pivot = k[first].Value;
  int lastLess = first;
  for (int i = first + 1; i <= last; ++i) {
    if (k[i].Value < pivot) std::swap(k[++lastLess], k[i]);
  }
  std::swap(k[first], k[lastLess]);
  // The pivot at lastLess is already in its final place. Leaving it out of both halves makes each
  // call smaller, even when all keys are equal.
  ReferenceSort(k, first, lastLess - 1);
  ReferenceSort(k, lastLess + 1, last);
}

TEST_F(HitCheckTest, SortKeepsTheQuicksortOrderOfEqualValues) {
  // Equal values decide which shot a hit record lists first, so the order
  // of equal keys must be the stated quicksort's, not just any sorted order.
  static HitSphere spheres[512];
  uint32_t seed = 12345;
  for (int n : {1, 2, 6, 37, 512}) {
    // A range of 1 makes all keys equal, 3 gives many ties and 1000 gives few in the small arrays.
    for (int range : {1, 3, 1000}) {
      std::vector<HitKey> a(n), b;
      for (int i = 0; i < n; ++i) {
        // Unsigned overflow wraps, and the fixed starting seed makes a failure repeatable.
        seed = seed * 1664525u + 1013904223u;
        a[i] = {float((seed >> 8) % uint32_t(range)), &spheres[i], uint8_t(i & 1)};
      }
      b = a;
      HitCheck_SortKeys(a.data(), 0, n - 1);
      ReferenceSort(b.data(), 0, n - 1);
      for (int i = 0; i < n; ++i) {
        // Each key has its own sphere, so comparing pointers also catches swapped keys of equal
        // value, which comparing Value would miss.
        ASSERT_EQ(a[i].Sphere, b[i].Sphere) << "n " << n << " range " << range << " at " << i;
        if (i > 0) ASSERT_LE(a[i - 1].Value, a[i].Value);
      }
    }
  }
}

TEST_F(HitCheckTest, DeletingAChipMakesOldRecordsUnreadable) {
  CharaShape shot;
  shot.attr = 2;
  const int32_t v = MakeChara({});
  Chip* victim = MakeChip(v, 0, 0);
  // Held by a raw pointer rather than in chips, because DeleteChip ends it below and the fixture
  // must not delete it again.
  Chip* s = Chip::Create(mgr.get(), MakeChara(shot), At(0.5f, 0));
  HitCheck_Update(hits.get(), {victim, s});
  EXPECT_EQ(FindHitChipByAttr(victim, 2), s);
  DeleteChip(s);
  EXPECT_EQ(FindHitChipByAttr(victim, 2), nullptr);
}

}  // namespace
