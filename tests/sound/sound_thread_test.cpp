// The track and cache threads themselves, on the fake output.
#include <gtest/gtest.h>


#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

#include "sound_fixtures.h"
#include "sound/sound_table.h"
#include "support/proc.h"

namespace {

// Waits for a condition the threads bring about; false if it never comes.
bool WaitFor(const std::function<bool()>& cond) {
  for (long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end; plat::SleepMs(1))
    if (cond()) return true;
  return cond();
}

// A manager on the fake audio device whose every request gives *ogg.
SoundMgrOptions FakeOptions(const std::vector<uint8_t>* ogg) {
  SoundMgrOptions o;
  o.backend = plat::AudioBackend::Fake;
  o.requester = [ogg](const std::string& path) { return MakeDoneSoundRequest(path, *ogg); };
  return o;
}

}  // namespace

TEST(SoundThreads, CommandsRacingTheTrackThreadAreNeverLost) {
  plat::AudioDevice dev(plat::AudioBackend::Fake);
  std::atomic<float> one{1.0f};
  std::vector<uint8_t> ogg = ToneOgg(0.05, 8000);
  std::unique_ptr<File_Request> good(MakeDoneSoundRequest("a", ogg));
  std::unique_ptr<File_Request> bad(MakeDoneSoundRequest("b", {}));
  {
    DS8_CSoundTrack track(&dev, &one, &one, true);
    for (int i = 0; i < 3000; ++i) {
      switch (i % 5) {
        case 0: case 1: track.PostStart(good.get(), 1, 10000, nullptr); break;
        case 2: track.PostStart(bad.get(), 1, 10000, nullptr); break;
        default: track.RequestStop(); break;
      }
      if (i % 7 == 0) plat::SleepMs(0);
    }
    track.PostStart(good.get(), -1, 10000, nullptr);
    EXPECT_TRUE(track.IsActive());
    ASSERT_TRUE(WaitFor([&] { return track.GetState() == DS8_CSoundTrack::kPlaying; }));
    EXPECT_TRUE(track.IsActive());
    EXPECT_EQ(track.GetRequest(), good.get());
    track.RequestStop();
    ASSERT_TRUE(WaitFor([&] { return track.GetState() == DS8_CSoundTrack::kIdle; }));
    EXPECT_FALSE(track.IsActive());
    EXPECT_EQ(dev.BufferCount(), 0);
    // A start that fails on the thread clears the track it took.
    track.PostStart(bad.get(), 1, 10000, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !track.IsActive(); }));
    EXPECT_EQ(track.GetState(), DS8_CSoundTrack::kIdle);
  }
}

TEST(SoundThreads, StopThreadsJoinsEveryThreadWhilePlaying) {
  // A sanitizer may start a thread of its own with the first thread made:
  // let it come before counting. A joined thread may still be listed for a
  // moment: the count is taken once it holds still, and every count that
  // must fall is waited for.
  std::thread([] {}).join();
  int base = bwtest::ThreadCount();
  for (int still = 0, n = 0; still < 20 && n < 2000; ++n) {
    plat::SleepMs(1);
    const int now = bwtest::ThreadCount();
    still = now == base ? still + 1 : 0;
    base = now;
  }
  std::vector<uint8_t> ogg = ToneOgg(1.0);
  {
    DS8_CSoundMgr mgr(FakeOptions(&ogg));
    EXPECT_EQ(bwtest::ThreadCount(), base + 1);  // the cache thread
    ASSERT_TRUE(mgr.Init(nullptr, "snd\\"));
    EXPECT_EQ(bwtest::ThreadCount(), base + 33);
    ASSERT_EQ(mgr.Play("loop.ogg", nullptr, 0, -1, 10000), 0);
    ASSERT_TRUE(WaitFor([&] { return mgr.GetTrack(0)->GetState() == DS8_CSoundTrack::kPlaying; }));
    mgr.StopThreads();
    EXPECT_TRUE(WaitFor([&] { return bwtest::ThreadCount() == base; })) << bwtest::ThreadCount() << " threads";
    EXPECT_EQ(mgr.GetDevice()->BufferCount(), 0);  // each thread closed its sound
    mgr.StopThreads();
    EXPECT_EQ(mgr.Play("other.ogg", nullptr, -1, 1, 10000), 3);  // accepted, never played
  }
  EXPECT_TRUE(WaitFor([&] { return bwtest::ThreadCount() == base; })) << bwtest::ThreadCount() << " threads";
}

// A start-up after a shut-down: no track still holds a sound of the earlier
// run, whether it was playing or posted while the threads were stopped (its
// definition belonged to the earlier run's table).
TEST(SoundThreads, ARestartLeavesNoTrackWithTheEarlierRunsSound) {
  std::vector<uint8_t> ogg = ToneOgg(1.0);
  DS8_CSoundMgr mgr(FakeOptions(&ogg));
  ASSERT_TRUE(mgr.Init(nullptr, "snd\\"));
  SoundDef playing, posted;
  ASSERT_EQ(mgr.Play("loop.ogg", &playing, 0, -1, 10000), 0);
  ASSERT_TRUE(WaitFor([&] { return mgr.GetTrack(0)->GetState() == DS8_CSoundTrack::kPlaying; }));
  mgr.StopThreads();
  ASSERT_EQ(mgr.Play("other.ogg", &posted, 5, 1, 10000), 5);
  mgr.Restart();
  for (int i : {0, 5}) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(mgr.GetTrack(i)->IsActive());
    EXPECT_EQ(mgr.GetTrack(i)->GetState(), DS8_CSoundTrack::kIdle);
    EXPECT_EQ(mgr.GetTrack(i)->GetDefinition(), nullptr);
  }
  mgr.StopThreads();
}

TEST(SoundThreads, RunningThreadsLeaveAFakeClockAlone) {
  std::vector<uint8_t> ogg = ToneOgg(1.0);
  DS8_CSoundMgr mgr(FakeOptions(&ogg));
  ASSERT_TRUE(mgr.Init(nullptr, "snd\\"));
  {
    ScopedFakeClock fake;
    uint32_t start = plat::TimeGetTime();
    ASSERT_EQ(mgr.Play("loop.ogg", nullptr, 0, -1, 10000), 0);
    // Real time passes while the 33 threads poll; the fake time does not.
    for (int i = 0; i < 200 && mgr.GetTrack(0)->GetState() != DS8_CSoundTrack::kPlaying; ++i)
      plat::SleepRealMs(5);
    plat::SleepRealMs(250);
    EXPECT_EQ(plat::TimeGetTime(), start);
    mgr.StopThreads();
  }
}

// Between passes a track's thread sleeps until something needs it: a
// command, a pause, a volume, or its buffer's next half. Here the fake
// output is mixed by hand; the thread must still refill in time for a
// 2.5 s sound to be heard to its end, then go idle.
TEST(SoundThreads, SleepingTrackWakesForPauseVolumeAndEachRefill) {
  plat::AudioDevice dev(plat::AudioBackend::Fake);
  ASSERT_TRUE(dev.SetPrimaryFormat(plat::AudioFormat{}));
  std::atomic<float> one{1.0f};
  std::unique_ptr<File_Request> req(MakeDoneSoundRequest("tone", ToneOgg(2.5)));
  DS8_CSoundTrack track(&dev, &one, &one, true);
  track.PostStart(req.get(), 1, 10000, nullptr);
  ASSERT_TRUE(WaitFor([&] { return track.GetState() == DS8_CSoundTrack::kPlaying; }));

  track.SetPauseRequest(true);
  ASSERT_TRUE(WaitFor([&] { return track.GetState() == DS8_CSoundTrack::kPaused; }));
  track.SetPauseRequest(false);
  ASSERT_TRUE(WaitFor([&] { return track.GetState() == DS8_CSoundTrack::kPlaying; }));
  track.SetVolume(5000);
  ASSERT_TRUE(WaitFor([&] { return track.GetBuffer() && track.GetBuffer()->GetVolume() == -5000; }));
  track.SetVolume(10000);
  ASSERT_TRUE(WaitFor([&] { return track.GetBuffer() && track.GetBuffer()->GetVolume() == 0; }));

  // A tenth of a second at a time, each given time for the thread to see it.
  std::vector<int16_t> heard;
  std::vector<int16_t> out(4410 * 2);
  for (int i = 0; i < 60 && track.GetState() != DS8_CSoundTrack::kIdle; ++i) {
    dev.Mix(out.data(), 4410);
    heard.insert(heard.end(), out.begin(), out.end());
    plat::SleepRealMs(120);
  }
  EXPECT_EQ(track.GetState(), DS8_CSoundTrack::kIdle);
  auto loud = [&](double from, double to) {
    int peak = 0;
    for (size_t f = size_t(from * 44100); f < size_t(to * 44100) && 2 * f < heard.size(); ++f)
      peak = std::max(peak, std::abs(int(heard[2 * f])));
    return peak;
  };
  EXPECT_GT(loud(0.1, 0.9), 1000);
  EXPECT_GT(loud(1.1, 1.9), 1000);
  EXPECT_GT(loud(2.1, 2.4), 1000);  // the refill of the first half, in time
  EXPECT_EQ(loud(2.6, 2.9), 0);     // then the silent half, and the end
}

namespace {

// A manager on the fake output whose threads wait on a fake clock that
// stands still unless a test moves it: a track's own timer then never ends
// by itself, so whatever a track does next it does because it was woken.
// Every file is 6 s of a tone whose loudness grows with each second.
class SleepingTracks {
 public:
  SleepingTracks() : mgr_(FakeOptions(&ogg_)) { EXPECT_TRUE(mgr_.Init(nullptr, "snd\\")); }
  ~SleepingTracks() { mgr_.StopThreads(); }

  static constexpr int kRate = 8000;
  static float Loudness(uint32_t second) { return 0.1f * float(second + 1); }

  DS8_CSoundMgr& mgr() { return mgr_; }
  plat::FakeClock& clock() { return fake_.clock; }
  DS8_CSoundTrack* track(int i) { return mgr_.GetTrack(i); }

  // Moves the clock on a millisecond at a time (the steps of a start and a
  // pause follow one another on the track's timer) until cond holds.
  bool Settle(const std::function<bool()>& cond) {
    for (long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end; plat::SleepRealMs(1)) {
      if (cond()) return true;
      clock().Advance(1);
    }
    return cond();
  }
  // Waits, the clock standing still, until the track has run no pass for
  // 20 ms: it is asleep in its wait.
  void UntilAsleep(int i) {
    uint32_t passes = track(i)->GetPasses();
    for (int still = 0, n = 0; still < 20 && n < 20000; ++n) {
      plat::SleepRealMs(1);
      const uint32_t now = track(i)->GetPasses();
      still = now == passes ? still + 1 : 0;
      passes = now;
    }
  }
  // Real time, the clock standing still; false if cond never comes.
  static bool Comes(const std::function<bool()>& cond) {
    for (long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end; plat::SleepRealMs(1))
      if (cond()) return true;
    return cond();
  }
  bool Playing(int i, const char* file) {
    return mgr_.Play(file, nullptr, i, -1, 10000) == i &&
           Settle([&] { return track(i)->GetState() == DS8_CSoundTrack::kPlaying; });
  }
  bool Paused(int i) {
    track(i)->SetPauseRequest(true);
    return Settle([&] { return track(i)->GetState() == DS8_CSoundTrack::kPaused; });
  }
  // The loudest sample of the next 10 ms heard from byte offset at of the
  // track's ring (the track must be asleep: this moves its play cursor).
  int PeakAt(int i, uint32_t at) {
    track(i)->GetBuffer()->SetCurrentPosition(at);
    std::vector<int16_t> out(441 * 2);
    mgr_.GetDevice()->Mix(out.data(), 441);
    int peak = 0;
    for (int16_t v : out) peak = std::max(peak, std::abs(int(v)));
    return peak;
  }

 private:
  static std::vector<uint8_t> Steps() {
    tools::OggSpec desc;
    desc.rate = kRate;
    desc.frames = 6 * kRate;
    return tools::EncodeOgg(desc, [](uint32_t f, int) {
      return Loudness(f / kRate) * float(std::sin(2.0 * 3.14159265358979 * 440.0 * f / kRate));
    });
  }
  ScopedFakeClock fake_;  // before the threads start
  std::vector<uint8_t> ogg_ = Steps();
  DS8_CSoundMgr mgr_;
};

}  // namespace

// Everything that must wake a sleeping track takes effect while the clock
// stands still: a start, a new sound over the one playing, a stop, a pause
// and a resume (from the flow's toggle and from the request), a volume (the
// track's own, the master and each group's) and a pan. Each on the music
// track 0 or the effects track 3, from the state where it matters.
TEST(SoundThreads, EveryWakeOfASleepingTrackTakesEffectWhileTheClockStandsStill) {
  enum From { kIdle, kPlaying, kPaused };
  using S = DS8_CSoundTrack::State;
  struct Case {
    const char* what;
    int track;
    From from;
    std::function<void(SleepingTracks&)> act;
    std::function<bool(SleepingTracks&)> done;
  };
  auto state = [](int i, S a, S b) {
    return [=](SleepingTracks& r) {
      const int32_t s = r.track(i)->GetState();
      return s == a || s == b;
    };
  };
  auto volume = [](int i, int32_t mb) {
    return [=](SleepingTracks& r) { return r.track(i)->GetBuffer()->GetVolume() == mb; };
  };
  auto request = [](int i, const char* path) {
    return [=](SleepingTracks& r) {
      File_Request* q = r.track(i)->GetRequest();
      return q && q->path == path;
    };
  };
  auto play = [](int i, const char* file) {
    return [=](SleepingTracks& r) { r.mgr().Play(file, nullptr, i, -1, 10000); };
  };
  auto stopped = [](int i) {
    return [=](SleepingTracks& r) {
      return !r.track(i)->IsActive() && r.track(i)->GetState() == DS8_CSoundTrack::kIdle;
    };
  };
  const Case cases[] = {
      {"start", 3, kIdle, play(3, "b.ogg"), request(3, "snd\\b.ogg")},
      {"a new sound over the one playing", 0, kPlaying, play(0, "b.ogg"), request(0, "snd\\b.ogg")},
      {"stop", 3, kPlaying, [](SleepingTracks& r) { r.mgr().StopAll(); }, stopped(3)},
      {"stop while paused", 0, kPaused, [](SleepingTracks& r) { r.mgr().StopAll(); }, stopped(0)},
      {"pause", 0, kPlaying, [](SleepingTracks& r) { r.mgr().ToggleSoundPause(); },
       state(0, S::kPausing, S::kPaused)},
      {"pause request", 3, kPlaying, [](SleepingTracks& r) { r.track(3)->SetPauseRequest(true); },
       state(3, S::kPausing, S::kPaused)},
      {"resume", 3, kPaused, [](SleepingTracks& r) { r.mgr().ToggleSoundPause(); },
       state(3, S::kStart, S::kPlaying)},
      {"resume request", 0, kPaused, [](SleepingTracks& r) { r.track(0)->SetPauseRequest(false); },
       state(0, S::kStart, S::kPlaying)},
      {"volume", 3, kPlaying, [](SleepingTracks& r) { r.track(3)->SetVolume(5000); }, volume(3, -5000)},
      {"volume while paused", 0, kPaused, [](SleepingTracks& r) { r.track(0)->SetVolume(5000); },
       volume(0, -5000)},
      {"master volume", 3, kPlaying, [](SleepingTracks& r) { r.mgr().SetMasterVolume(0.5f); }, volume(3, -5000)},
      {"music volume", 0, kPlaying, [](SleepingTracks& r) { r.mgr().SetBgmVolume(0.5f); }, volume(0, -5000)},
      {"effects volume", 3, kPlaying, [](SleepingTracks& r) { r.mgr().SetSeVolume(0.5f); }, volume(3, -5000)},
      {"pan", 3, kPlaying, [](SleepingTracks& r) { r.track(3)->SetPan(-3000); },
       [](SleepingTracks& r) { return r.track(3)->GetBuffer()->GetPan() == -3000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SleepingTracks r;
    if (c.from != kIdle) ASSERT_TRUE(r.Playing(c.track, "a.ogg"));
    if (c.from == kPaused) ASSERT_TRUE(r.Paused(c.track));
    r.UntilAsleep(c.track);
    c.act(r);
    EXPECT_TRUE(SleepingTracks::Comes([&] { return c.done(r); }));
  }
}

// The end of the threads wakes every sleeping track, whatever it does.
TEST(SoundThreads, StopThreadsWakesEverySleepingTrack) {
  for (int from = 0; from < 3; ++from) {
    SCOPED_TRACE(from == 0 ? "idle" : from == 1 ? "playing" : "paused");
    SleepingTracks r;
    if (from > 0) ASSERT_TRUE(r.Playing(0, "a.ogg"));
    if (from > 1) ASSERT_TRUE(r.Paused(0));
    r.UntilAsleep(0);
    std::atomic<bool> joined{false};
    std::thread stopper([&] {
      r.mgr().StopThreads();
      joined = true;
    });
    EXPECT_TRUE(SleepingTracks::Comes([&] { return joined.load(); }));
    // A lost wake-up: end the waits so that the test itself ends.
    while (!joined) {
      r.clock().Advance(1000);
      for (int i = 0; i < DS8_CSoundMgr::kTrackCount; ++i) r.track(i)->Wake();
      plat::SleepRealMs(1);
    }
    stopper.join();
  }
}

// The refill is the wake a track gives itself: its timer ends when the play
// cursor is due to cross into the other half, so the half it leaves is
// refilled then (not on a later, coarser timer). Here the cursor is 20 ms
// from the crossing: when the clock has moved 25 ms and the cursor is past
// it, the half behind holds the third second of the sound.
TEST(SoundThreads, APlayingTrackWakesToRefillWhenItsCursorCrossesIntoTheOtherHalf) {
  SleepingTracks r;
  ASSERT_TRUE(r.Playing(3, "a.ogg"));
  r.UntilAsleep(3);
  DS8_CSoundTrack* t = r.track(3);
  const uint32_t half = t->GetBufferBytes() / 2, perMs = 2 * SleepingTracks::kRate / 1000;
  const int quiet = int(32767 * SleepingTracks::Loudness(0)), loud = int(32767 * SleepingTracks::Loudness(2));
  EXPECT_LT(r.PeakAt(3, 0), (quiet + loud) / 2);  // the first second
  t->GetBuffer()->SetCurrentPosition(half - 20 * perMs);
  t->Wake();  // a pass with the cursor there sets the timer
  r.UntilAsleep(3);
  const uint32_t passes = t->GetPasses();
  t->GetBuffer()->SetCurrentPosition(half + 5 * perMs);
  r.clock().Advance(25);
  ASSERT_TRUE(SleepingTracks::Comes([&] { return t->GetPasses() > passes; })) << "the timer never ended";
  r.UntilAsleep(3);
  EXPECT_GT(r.PeakAt(3, 0), (quiet + loud) / 2);  // the third second, in time
}
