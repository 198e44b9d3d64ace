// A sound started by index plays through SDL's real audio path into the
// disk driver's file, and shut-down joins every sound thread.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/audio_env.h"
#include "tests/support/proc.h"
#include "framework/file_manager.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "sound/sound_mgr.h"
#include "sound/sound_table.h"
#include "tools/lib/ogg_writer.h"

namespace {

}  // namespace

TEST(SoundE2e, PlayedSoundReachesTheDiskDriverAndShutDownJoinsEveryThread) {
  char tmpl[] = "/tmp/bw_sound_e2e_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  std::string out = dir + "/out.raw";
  ASSERT_TRUE(plat::CreateDirectories(dir + "/ArcFiles/STGData/sound"));
  tools::OggSpec desc;
  desc.rate = 22050;
  desc.frames = 22050 / 2;
  desc.amplitude = 0.6f;
  ASSERT_TRUE(tools::WriteOggFile(dir + "/ArcFiles/STGData/sound/beep.ogg", desc));
  ASSERT_EQ(chdir(dir.c_str()), 0);
  bwtest::UseDiskAudio(out);

  GetFileManager();  // its loaders run for the whole process
  int base = bwtest::ThreadCount();
  {
    DS8_CSoundMgr mgr;
    ASSERT_TRUE(mgr.Init(nullptr, "ArcFiles\\STGData\\sound\\"));
    SoundTable table(&mgr);
    auto silent = std::make_unique<SoundDef>();
    silent->file = "missing.ogg";
    table.AddDef(std::move(silent));
    auto beep = std::make_unique<SoundDef>();
    beep->file = "beep.ogg";
    beep->volume = 10000;
    beep->loops = -1;
    beep->track = 0;
    table.AddDef(std::move(beep));
    EXPECT_EQ(table.Play(0), 3);  // accepted; the track finds no file
    ASSERT_EQ(table.Play(1), 0);

    // The disk driver writes in real time; wait for a loud stretch.
    int peak = 0;
    for (long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end && peak < 8000;) {
      plat::SleepMs(50);
      peak = bwtest::DiskAudioPeak(out);
    }
    EXPECT_GE(peak, 8000);
    EXPECT_EQ(mgr.GetTrack(0)->GetState(), DS8_CSoundTrack::kPlaying);
    // The missing file's track lets go once its loader has answered, which on
    // a busy machine may come after the beep is heard.
    bool released = false;
    for (long long end = bwtest::NowMs() + bwtest::kHangMs; bwtest::NowMs() < end && !released;) {
      released = !mgr.GetTrack(3)->IsActive();
      if (!released) plat::SleepMs(50);
    }
    EXPECT_TRUE(released);

    mgr.StopThreads();
    for (int i = 0; i < DS8_CSoundMgr::kTrackCount; ++i) EXPECT_FALSE(mgr.GetTrack(i)->HasThread());
  }
  // The output device closed with the manager: SDL's audio thread is gone too.
  EXPECT_EQ(bwtest::ThreadCount(), base);
  plat::RemoveFile(out);
  plat::RemoveFile(dir + "/ArcFiles/STGData/sound/beep.ogg");
}
