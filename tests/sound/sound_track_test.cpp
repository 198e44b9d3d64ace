/*
 * Drives single sound tracks through their life by hand: the manager runs without threads on a
 * fake output and a fake clock, so a track moves on only when a test calls Pass. A test usually
 * starts a sound through Start, passes once to open it and fill the first half of its ring buffer,
 * and passes again to set it playing. The buffer is then read back with Half, or its play cursor
 * is moved by MoveCursor or by mixing output. Commands such as stop, pause and volume are only
 * posted, and the tests check what shows at once and what takes further passes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sound/sound_table.h"
#include "sound_fixtures.h"

namespace {

// Copies half h (0 or 1) of the track's ring. A half never wraps round the end, so the second
// pointer pair of Lock is not asked for. At 22050 Hz mono the ring has 88200 bytes, so half 1 is
// bytes 44100 to 88199, or 22050 samples. The track must have an open buffer.
std::vector<int16_t> Half(DS8_CSoundTrack* t, int h) {
  uint32_t bytes = t->GetBufferBytes() / 2;
  void* p1;
  uint32_t n1;
  EXPECT_TRUE(t->GetBuffer()->Lock(h * bytes, bytes, &p1, &n1, nullptr, nullptr));
  std::vector<int16_t> out(n1 / 2);
  std::memcpy(out.data(), p1, n1);
  t->GetBuffer()->Unlock();
  return out;
}

// Index of the last non-zero sample + 1.
size_t Heard(const std::vector<int16_t>& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == 0) --n;
  return n;
}

// Puts the play cursor 8 bytes inside the given half, clear of the boundary: with an 88200-byte
// ring, half 1 gives 44108. No sound is mixed; the track notices the move at its next Pass.
void MoveCursor(DS8_CSoundTrack* t, int half) {
  t->GetBuffer()->SetCurrentPosition(half * t->GetBufferBytes() / 2 + 8);
}

class SoundTrackTest : public ::testing::Test {
 protected:
  // The clock is declared before the manager, so it is in place when the manager is built and
  // outlives it.
  ScopedFakeClock clock;
  FakeSoundMgr fake;
  DS8_CSoundMgr& mgr = fake.mgr;

  // Registers the bytes under the full path, then plays by the bare name, since the manager adds
  // the folder itself. Returns the track index or -1. The track has only been given the start; a
  // Pass must follow before a buffer exists.
  int Start(const std::string& name, const std::vector<uint8_t>& ogg, int track, int loops,
            int volume = 10000, const SoundDef* def = nullptr) {
    std::string path = "snd\\";
    path.append(name);
    fake.files[path] = ogg;
    clock.clock.Advance(100);  // past the start filter
    return mgr.Play(name, def, track, loops, volume);
  }
};

}  // namespace

TEST_F(SoundTrackTest, OnceSoundFillsItsHalvesAndEndsAtTheSilentHalf) {
  // 22050 Hz mono: a half is one second, 22050 samples.
  struct Case {
    double seconds;
    size_t heard0, heard1;
  };
  // 0.3 s is 6615 samples, all in half 0. 1.3 s is 28665 samples: 22050 fill half 0 and 6615 go to
  // half 1.
  for (Case c : {Case{0.3, 6615, 0}, Case{1.3, 22050, 6615}}) {
    SCOPED_TRACE(c.seconds);
    int idx = Start("once" + std::to_string(c.seconds), ToneOgg(c.seconds), -1, 1);
    ASSERT_EQ(idx, 3);
    DS8_CSoundTrack* t = fake.Track(idx);
    EXPECT_EQ(t->GetState(), DS8_CSoundTrack::kStart);
    EXPECT_TRUE(t->IsActive());
    t->Pass();  // takes the start and opens: half 0 filled
    ASSERT_NE(t->GetBuffer(), nullptr);
    EXPECT_EQ(t->GetBufferBytes(), 2u * 22050 * 2);
    t->Pass();  // plays; the cursor is in half 0, so half 1 is filled
    EXPECT_EQ(t->GetState(), DS8_CSoundTrack::kPlaying);
    EXPECT_TRUE(t->GetBuffer()->IsPlaying());
    t->Pass();
    // The margin of 200 samples, about 9 ms, allows for a lossy codec and for zero samples at the
    // end of the tone.
    EXPECT_NEAR(static_cast<double>(Heard(Half(t, 0))), c.heard0, 200);
    EXPECT_NEAR(static_cast<double>(Heard(Half(t, 1))), c.heard1, 200);
    EXPECT_EQ(t->GetNextHalf(), 0);
    // Cursor into half 1: half 0 has nothing more to get.
    MoveCursor(t, 1);
    t->Pass();
    // The sound is over when the cursor enters a half with no sound in it. For 0.3 s that is half
    // 1; for 1.3 s half 0 is first refilled with silence, and the end comes when the cursor
    // returns there.
    bool ends_now = c.heard1 == 0;
    EXPECT_EQ(t->GetState(), ends_now ? DS8_CSoundTrack::kIdle : DS8_CSoundTrack::kPlaying);
    if (!ends_now) {
      EXPECT_EQ(Heard(Half(t, 0)), 0u);
      MoveCursor(t, 0);
      t->Pass();
    }
    EXPECT_EQ(t->GetState(), DS8_CSoundTrack::kIdle);
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(t->GetBuffer(), nullptr);
    EXPECT_EQ(mgr.GetDevice()->BufferCount(), 0);
  }
}

TEST_F(SoundTrackTest, TwoLoopsPlayTheSoundTwiceBackToBack) {
  int idx = Start("twice.ogg", ToneOgg(0.5), 5, 2);
  ASSERT_EQ(idx, 5);
  DS8_CSoundTrack* t = fake.Track(5);
  t->Pass();
  std::vector<int16_t> h0 = Half(t, 0);
  // The size must be checked first: the comparison below reads 11025 samples from the middle of
  // the vector. One play of 0.5 s is 11025 samples, so the second play starts exactly there.
  ASSERT_EQ(h0.size(), 22050u);
  EXPECT_TRUE(std::equal(h0.begin(), h0.begin() + 11025, h0.begin() + 11025));
  // Two silent stretches would also compare equal, so the half must hold sound.
  EXPECT_NE(Heard(h0), 0u);
  t->Pass();
  t->Pass();
  EXPECT_EQ(Heard(Half(t, 1)), 0u);
}

TEST_F(SoundTrackTest, PauseStopsTheBufferAndResumesWhereItWas) {
  int idx = Start("music.ogg", ToneOgg(3.0), 0, -1);
  ASSERT_EQ(idx, 0);
  DS8_CSoundTrack* t = fake.Track(0);
  t->Pass();
  t->Pass();
  std::vector<int16_t> out(2 * 4410);
  mgr.GetDevice()->Mix(out.data(), 4410);  // 0.1 s of output
  uint32_t pos = 0;
  t->GetBuffer()->GetCurrentPosition(&pos, nullptr);
  // 4410 output frames at 44100 Hz last 0.1 s, which is 2205 samples of the 22050 Hz sound at 2
  // bytes each.
  EXPECT_EQ(pos, 2205u * 2);
  EXPECT_NE(Heard(out), 0u);

  mgr.ToggleSoundPause();
  // A pause takes two passes: the first only enters kPausing, the second stops the buffer.
  t->Pass();
  EXPECT_EQ(t->GetState(), DS8_CSoundTrack::kPausing);
  t->Pass();
  EXPECT_EQ(t->GetState(), DS8_CSoundTrack::kPaused);
  EXPECT_FALSE(t->GetBuffer()->IsPlaying());
  mgr.GetDevice()->Mix(out.data(), 4410);
  EXPECT_EQ(Heard(out), 0u);
  uint32_t paused_pos = 0;
  t->GetBuffer()->GetCurrentPosition(&paused_pos, nullptr);
  EXPECT_EQ(paused_pos, pos);

  mgr.ToggleSoundPause();
  t->Pass();
  EXPECT_EQ(t->GetState(), DS8_CSoundTrack::kStart);
  t->Pass();
  EXPECT_EQ(t->GetState(), DS8_CSoundTrack::kPlaying);
  mgr.GetDevice()->Mix(out.data(), 4410);
  t->GetBuffer()->GetCurrentPosition(&pos, nullptr);
  // Twice 0.1 s of sound: the mix made during the pause did not move the cursor.
  EXPECT_EQ(pos, 2u * 2205 * 2);
}

TEST_F(SoundTrackTest, PauseBeforeTheOpenIsClearedAndDuringTheStartWaitsForIt) {
  int idx = Start("se.ogg", ToneOgg(0.5), -1, 1);
  // Posted before the track's first Pass, so the opening drops the request and the new sound is
  // not held up by it.
  fake.Track(idx)->SetPauseRequest(true);
  fake.Track(idx)->Pass();
  fake.Track(idx)->Pass();
  EXPECT_EQ(fake.Track(idx)->GetState(), DS8_CSoundTrack::kPlaying);
  EXPECT_FALSE(fake.Track(idx)->GetPauseRequest());

  // Asked to pause while still starting: it starts, then pauses.
  DS8_CSoundTrack* t = fake.Track(Start("se2.ogg", ToneOgg(0.5), -1, 1));
  t->Pass();
  ASSERT_EQ(t->GetState(), DS8_CSoundTrack::kStart);
  t->SetPauseRequest(true);
  t->Pass();
  EXPECT_EQ(t->GetState(), DS8_CSoundTrack::kPlaying);
  EXPECT_TRUE(t->GetBuffer()->IsPlaying());
  t->Pass();
  t->Pass();
  EXPECT_EQ(t->GetState(), DS8_CSoundTrack::kPaused);
}

TEST_F(SoundTrackTest, BusyMusicTrackIsTakenOverByTheNewSound) {
  ASSERT_EQ(Start("a.ogg", ToneOgg(3.0, 22050), 0, -1), 0);
  DS8_CSoundTrack* t = fake.Track(0);
  t->Pass();
  t->Pass();
  ASSERT_EQ(t->GetState(), DS8_CSoundTrack::kPlaying);
  SoundDef def;
  ASSERT_EQ(Start("b.ogg", ToneOgg(3.0, 44100, 2), 0, -1, 10000, &def), 0);
  // The takeover shows in the state and definition at once, but the old buffer stays until the
  // next Pass.
  EXPECT_EQ(t->GetState(), DS8_CSoundTrack::kRestart);
  EXPECT_EQ(t->GetDefinition(), &def);
  t->Pass();  // closes a, opens b
  ASSERT_NE(t->GetBuffer(), nullptr);
  EXPECT_EQ(t->GetBuffer()->Format().rate, 44100u);
  EXPECT_EQ(t->GetBuffer()->Format().channels, 2);
  EXPECT_EQ(t->GetRequest()->path, "snd\\b.ogg");
  t->Pass();
  EXPECT_EQ(t->GetState(), DS8_CSoundTrack::kPlaying);
  EXPECT_TRUE(t->IsActive());
  EXPECT_EQ(mgr.GetDevice()->BufferCount(), 1);
}

TEST_F(SoundTrackTest, EffectTracksRunOutAndBadTrackIndexIsRefused) {
  std::vector<uint8_t> ogg = ToneOgg(0.2);
  // Tracks 3 to 31 serve effects. No Pass is run here, so a posted start alone must be enough to
  // keep a track from being handed out again.
  for (int i = 3; i < 32; ++i) {
    std::string name = std::to_string(i);
    name.append(".ogg");
    EXPECT_EQ(Start(name, ogg, -1, 1), i);
  }
  EXPECT_EQ(Start("one.more", ogg, -1, 1), -1);
  EXPECT_EQ(Start("far.ogg", ogg, 32, 1), -1);
  EXPECT_EQ(mgr.StartTrack(nullptr, 1, 1, 10000, nullptr), -1);
  // Music tracks are never given to effects.
  EXPECT_FALSE(fake.Track(0)->IsActive());
  mgr.StopAll();
  EXPECT_EQ(fake.Track(10)->GetState(), DS8_CSoundTrack::kStop);
  fake.PassAll();
  for (int i = 0; i < 32; ++i) {
    EXPECT_FALSE(fake.Track(i)->IsActive()) << i;
    EXPECT_EQ(fake.Track(i)->GetState(), DS8_CSoundTrack::kIdle) << i;
  }
  EXPECT_EQ(Start("again", ogg, -1, 1), 3);
}

TEST_F(SoundTrackTest, UnplayableFilesReturnTheTrackToIdle) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool fail_buffer;
  };
  const Case cases[] = {
      {"missing", {}, false},
      {"garbage", std::vector<uint8_t>(3000, 0x4F), false},
      {"no buffer", ToneOgg(0.2), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int idx = Start(c.name, c.bytes, 7, 1);
    ASSERT_EQ(idx, 7);  // the index is given before the file is looked at
    // Armed between the start and the Pass, because the buffer is created in the Pass.
    if (c.fail_buffer) mgr.GetDevice()->FailNextCreate();
    fake.Track(7)->Pass();
    EXPECT_EQ(fake.Track(7)->GetState(), DS8_CSoundTrack::kIdle);
    EXPECT_FALSE(fake.Track(7)->IsActive());
    EXPECT_EQ(fake.Track(7)->GetBuffer(), nullptr);
  }
}

TEST_F(SoundTrackTest, TrackWaitsForItsFileAndAStopBeforeThatWins) {
  File_Request* pending = MakePendingSoundRequest("snd\\slow.ogg");
  // With the request already in the cache under its full path, Play uses it and the track has to
  // wait until the test completes it.
  mgr.AddCache(pending);
  ASSERT_EQ(mgr.Play("slow.ogg", nullptr, 1, 1, 10000), 1);
  DS8_CSoundTrack* t = fake.Track(1);
  t->Pass();
  t->Pass();
  EXPECT_TRUE(t->IsOpening());
  EXPECT_EQ(t->GetState(), DS8_CSoundTrack::kStart);
  EXPECT_EQ(mgr.FindTrackByPath("snd\\slow.ogg"), -1);  // not loaded yet
  CompleteSoundRequest(pending, ToneOgg(2.0));
  t->Pass();
  t->Pass();
  EXPECT_EQ(t->GetState(), DS8_CSoundTrack::kPlaying);
  EXPECT_EQ(mgr.FindTrackByPath("snd\\slow.ogg"), 1);

  // A start and a stop posted before the track takes either: the stop wins.
  clock.clock.Advance(100);
  ASSERT_EQ(mgr.Play("slow.ogg", nullptr, 2, 1, 10000), 2);
  fake.Track(2)->RequestStop();
  EXPECT_EQ(fake.Track(2)->GetState(), DS8_CSoundTrack::kStop);
  fake.Track(2)->Pass();
  EXPECT_EQ(fake.Track(2)->GetState(), DS8_CSoundTrack::kIdle);
  EXPECT_FALSE(fake.Track(2)->IsActive());
  // A stop then a start: the start wins.
  t->RequestStop();
  clock.clock.Advance(100);
  ASSERT_EQ(mgr.Play("slow.ogg", nullptr, 1, 1, 10000), 1);
  t->Pass();
  t->Pass();
  EXPECT_EQ(t->GetState(), DS8_CSoundTrack::kPlaying);
  EXPECT_TRUE(t->IsActive());
}

TEST_F(SoundTrackTest, VolumeIsTrackTimesMasterTimesGroupInMillibels) {
  struct Case {
    int32_t volume;
    float master, group;
    int32_t mb;
  };
  // The level is volume * master * group - 10000, with the volume held to 0..10000 first. For the
  // last case 8000 * 0.5 * 0.5 = 2000, giving -8000; 20000 counts as 10000 and gives 0.
  const Case cases[] = {
      {10000, 1.0f, 1.0f, 0},     {10000, 0.5f, 1.0f, -5000}, {10000, 1.0f, 0.0f, -10000},
      {5000, 1.0f, 1.0f, -5000},  {0, 1.0f, 1.0f, -10000},    {20000, 1.0f, 1.0f, 0},
      {-50, 1.0f, 1.0f, -10000},  {8000, 0.5f, 0.5f, -8000},
  };
  ASSERT_EQ(Start("v.ogg", ToneOgg(3.0), 4, -1), 4);
  DS8_CSoundTrack* t = fake.Track(4);
  t->Pass();
  for (const Case& c : cases) {
    mgr.SetMasterVolume(c.master);
    mgr.SetSeVolume(c.group);
    mgr.SetBgmVolume(1.0f - c.group);  // the other group does not count
    t->SetVolume(c.volume);
    // The setters leave the buffer as it is; the Pass carries the new level to it.
    t->Pass();
    EXPECT_EQ(t->GetBuffer()->GetVolume(), c.mb) << c.volume << " " << c.master << " " << c.group;
  }
  // The track reports its own volume from the last case, not scaled by master or group.
  EXPECT_EQ(t->GetVolume(), 8000);
  t->SetVolume(12000);
  EXPECT_EQ(t->GetVolume(), 10000);
}

TEST(SoundMgr, VolumeSettersClampToZeroToOne) {
  FakeSoundMgr fake;
  struct Case {
    float in, out;
  };
  // NaN compares false with both limits, so an ordinary clamp would let it through; the setters
  // must turn it into 0.
  const Case cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}, {__builtin_nanf(""), 0.0f}};
  for (const Case& c : cases) {
    fake.mgr.SetMasterVolume(c.in);
    fake.mgr.SetBgmVolume(c.in);
    fake.mgr.SetSeVolume(c.in);
    EXPECT_EQ(fake.mgr.GetMasterVolume(), c.out);
    EXPECT_EQ(fake.mgr.GetBgmVolume(), c.out);
    EXPECT_EQ(fake.mgr.GetSeVolume(), c.out);
  }
}
