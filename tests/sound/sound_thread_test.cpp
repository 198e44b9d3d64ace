// The track and cache threads themselves, on the fake output.
#include <gtest/gtest.h>

#include <dirent.h>

#include <functional>

#include "sound_fixtures.h"

namespace {

int ThreadCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// Waits for a condition the threads bring about; false if it never comes.
bool WaitFor(const std::function<bool()>& cond) {
  for (int i = 0; i < 20000; ++i) {
    if (cond()) return true;
    plat::SleepMs(1);
  }
  return cond();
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
  int base = ThreadCount();
  std::vector<uint8_t> ogg = ToneOgg(1.0);
  {
    SoundMgrOptions o;
    o.backend = plat::AudioBackend::Fake;
    o.requester = [&](const std::string& path) { return MakeDoneSoundRequest(path, ogg); };
    DS8_CSoundMgr mgr(o);
    EXPECT_EQ(ThreadCount(), base + 1);  // the cache thread
    ASSERT_TRUE(mgr.Init(nullptr, "snd\\"));
    EXPECT_EQ(ThreadCount(), base + 33);
    ASSERT_EQ(mgr.Play("loop.ogg", nullptr, 0, -1, 10000), 0);
    ASSERT_TRUE(WaitFor([&] { return mgr.GetTrack(0)->GetState() == DS8_CSoundTrack::kPlaying; }));
    mgr.StopThreads();
    EXPECT_EQ(ThreadCount(), base);
    EXPECT_EQ(mgr.GetDevice()->BufferCount(), 0);  // each thread closed its sound
    mgr.StopThreads();
    EXPECT_EQ(mgr.Play("other.ogg", nullptr, -1, 1, 10000), 3);  // accepted, never played
  }
  EXPECT_EQ(ThreadCount(), base);
}

TEST(SoundThreads, RunningThreadsLeaveAFakeClockAlone) {
  std::vector<uint8_t> ogg = ToneOgg(1.0);
  SoundMgrOptions o;
  o.backend = plat::AudioBackend::Fake;
  o.requester = [&](const std::string& path) { return MakeDoneSoundRequest(path, ogg); };
  DS8_CSoundMgr mgr(o);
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
