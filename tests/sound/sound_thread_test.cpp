// The track and cache threads themselves, on the fake output.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>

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
  // A sanitizer may start a thread of its own with the first thread made:
  // let it come before counting.
  std::thread([] {}).join();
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
