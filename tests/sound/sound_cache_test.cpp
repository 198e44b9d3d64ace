#include <gtest/gtest.h>

#include "sound/sound_table.h"
#include "sound_fixtures.h"

namespace {

class SoundCacheTest : public ::testing::Test {
 protected:
  ScopedFakeClock clock;
  FakeSoundMgr fake;
  DS8_CSoundMgr& mgr = fake.mgr;
  SoundTable table{&fake.mgr};

  void SetUp() override {
    fake.files["snd\\shot.ogg"] = ToneOgg(0.2);
    fake.files["snd\\bgm.ogg"] = ToneOgg(3.0);
    for (auto [file, track, loops] :
         {std::tuple{"shot.ogg", -1, 1}, {"bgm.ogg", 0, -1}, {"shot.ogg", 9, 1}}) {
      auto def = std::make_unique<SoundDef>();
      def->file = file;
      def->track = track;
      def->loops = loops;
      table.AddDef(std::move(def));
    }
    table.AddDef(nullptr);  // a placeholder entry
    mgr.CachePass();        // the first pass sets the scan stamp
  }

  // Scans every 12 s for ms; between scans the output plays a few
  // seconds, so the tracks move on and short sounds end.
  void RunCache(uint32_t ms) {
    std::vector<int16_t> out(2 * 26460);
    for (uint32_t t = 0; t < ms; t += 12001) {
      clock.clock.Advance(12001);
      for (int i = 0; i < 4; ++i) {
        fake.PassAll();
        mgr.GetDevice()->Mix(out.data(), 26460);
      }
      mgr.CachePass();
    }
  }
};

}  // namespace

TEST_F(SoundCacheTest, TenPlaysInOneFrameStartOneTrack) {
  EXPECT_EQ(table.Play(0), 3);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(table.Play(0), -1);
  EXPECT_EQ(mgr.GetNoCount(), 9u);
  EXPECT_FALSE(mgr.GetTrack(4)->IsActive());
  EXPECT_EQ(fake.requests["snd\\shot.ogg"], 1);
  EXPECT_EQ(mgr.CacheCount(), 1);
  // Another definition naming the same file shares the filter record.
  EXPECT_EQ(table.Play(2), -1);
  EXPECT_EQ(mgr.GetNoCount(), 10u);

  clock.clock.Advance(49);
  EXPECT_EQ(table.Play(0), -1);
  clock.clock.Advance(11);  // 60 ms after the accepted start
  EXPECT_EQ(table.Play(0), 4);
  clock.clock.Advance(60);
  EXPECT_EQ(table.Play(2), 9);
  EXPECT_EQ(mgr.GetNoCount(), 11u);
  EXPECT_EQ(fake.requests["snd\\shot.ogg"], 1);
}

TEST_F(SoundCacheTest, FileInUseIsKeptAndFreedAfterTwoIdleMinutes) {
  EXPECT_EQ(table.Play(1), 0);  // endless music
  clock.clock.Advance(100);
  EXPECT_EQ(table.Play(0), 3);  // a short effect
  EXPECT_EQ(mgr.CacheCount(), 2);

  RunCache(10 * 60 * 1000);
  EXPECT_EQ(mgr.GetTrack(0)->GetState(), DS8_CSoundTrack::kPlaying);
  EXPECT_FALSE(mgr.GetTrack(3)->IsActive());
  EXPECT_EQ(mgr.CacheCount(), 1);  // the effect went, the music stays
  EXPECT_NE(mgr.FindCache("snd\\bgm.ogg"), nullptr);

  mgr.StopAll();
  fake.PassAll();
  RunCache(108000);  // a scan at 120.012 s idle is not past the limit yet
  EXPECT_EQ(mgr.CacheCount(), 1);
  RunCache(24002);
  EXPECT_EQ(mgr.CacheCount(), 0);

  // The next play asks for the file again and reuses the freed slot.
  clock.clock.Advance(100);
  EXPECT_EQ(table.Play(1), 0);
  EXPECT_EQ(fake.requests["snd\\bgm.ogg"], 2);
  EXPECT_EQ(mgr.CacheCount(), 1);
}

TEST_F(SoundCacheTest, NothingPlaysForBadIndicesAndEmptySlots) {
  EXPECT_EQ(table.GetCount(), 4);
  for (int index : {-1, 4, 3, 1000}) EXPECT_EQ(table.Play(index), -1) << index;
  EXPECT_EQ(table.GetDef(3), nullptr);
  EXPECT_TRUE(fake.requests.empty());
  EXPECT_EQ(mgr.GetNoCount(), 0u);
  table.Clear();
  EXPECT_EQ(table.GetCount(), 0);
  EXPECT_EQ(table.Play(0), -1);
}
