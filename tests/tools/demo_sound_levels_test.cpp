// The demo's sound table as a player first hears it: the stage file read by
// the game's loader, every sound started by its index through the sound
// manager at the default volumes of a new setting.dat, mixed by the output
// and measured in the mix. Music stays at one level in its band, every
// effect is heard over it, and each sound's attenuation stays in its band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/save_data.h"
#include "sound/ogg_stream.h"
#include "sound/sound_file.h"
#include "sound/sound_mgr.h"
#include "sound/sound_table.h"
#include "stage/act_base.h"
#include "stage/stg_loader.h"
#include "support/fake_clock.h"
#include "tools/lib/demo_builder.h"
#include "tools/lib/demo_data.h"
#include "tools/lib/sound_measure.h"

namespace {

constexpr int kRate = int(plat::AudioDevice::kOutputRate);

// One sound as it came out of the mix (dBFS) and the attenuation the track
// gave its buffer (dB).
struct Heard {
  std::string file;
  bool music = false;
  tools::SoundLevels mix;                // both channels
  tools::SoundLevels octave[tools::kOctaves];  // the left channel (the sounds play in the centre)
  double attenuation = 0;
};

Heard Measure(const std::vector<int16_t>& pcm) {
  Heard h;
  h.mix = tools::Measure(pcm, 2, 0, pcm.size() / 2, kRate);
  const std::vector<double> left = tools::Channel(pcm, 2, 0);
  for (int b = 0; b < tools::kOctaves; ++b) h.octave[b] = tools::Measure(tools::Octave(left, tools::kOctaveHz[b], kRate), kRate);
  return h;
}

double Seconds(const std::vector<uint8_t>& ogg) {
  OggMemSource src(ogg.data(), uint32_t(ogg.size()));
  OggStream s(&src, 1);
  if (!s.Open()) return 0;
  char buf[8192];
  double bytes = 0;
  for (int n; (n = s.Decode(buf, sizeof buf)) > 0;) bytes += n;
  return bytes / (2.0 * s.Channels() * s.Rate());
}

class DemoSoundLevels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<tools::ArcFile> list;
    std::string error;
    ASSERT_TRUE(tools::MakeDemoFiles(&list, &error)) << error;
    for (auto& f : list) files_[f.name] = std::move(f.data);
  }
  static void TearDownTestSuite() { files_.clear(); }

  void SetUp() override {
    SoundMgrOptions o;
    o.backend = plat::AudioBackend::Fake;
    o.threads = false;
    o.requester = [](const std::string& path) {
      auto it = files_.find(path);
      return MakeDoneSoundRequest(path, it == files_.end() ? std::vector<uint8_t>{} : it->second);
    };
    mgr_ = std::make_unique<DS8_CSoundMgr>(o);
    ASSERT_TRUE(mgr_->Init(nullptr, tools::kDemoSoundDir));
    table_ = std::make_unique<SoundTable>(mgr_.get());
    const std::vector<uint8_t>& stage = files_[tools::kDemoStagePath];
    ASSERT_FALSE(stage.empty());
    ASSERT_TRUE(GetActRegistry()->CreateActClasses());
    StgLoadTargets t;
    t.Sounds = table_.get();
    t.Classes = GetActClassList();
    STG_Loader loader(stage.data(), uint32_t(stage.size()), t, false);
    ASSERT_EQ(loader.Load(), kStgLoadOk);
    ASSERT_GT(table_->GetCount(), 0);
    // The volumes of a new setting.dat, as start-up applies them.
    SettingData d;
    InitSettingData(&d);
    mgr_->SetMasterVolume(d.masterVolume);
    mgr_->SetSeVolume(d.seVolume);
    mgr_->SetBgmVolume(d.bgmVolume);
  }
  void TearDown() override {
    table_.reset();
    mgr_.reset();
  }

  void PassAll() {
    for (int i = 0; i < DS8_CSoundMgr::kTrackCount; ++i) mgr_->GetTrack(i)->Pass();
  }
  // Mixes `seconds` of everything playing, the tracks refilling as they go.
  std::vector<int16_t> Mix(double seconds) {
    std::vector<int16_t> out;
    const uint32_t chunk = 1024;
    for (uint32_t done = 0; done < uint32_t(seconds * kRate); done += chunk) {
      std::vector<int16_t> part(chunk * 2);
      mgr_->GetDevice()->Mix(part.data(), chunk);
      out.insert(out.end(), part.begin(), part.end());
      PassAll();
    }
    return out;
  }
  void StopAll() {
    mgr_->StopAll();
    PassAll();
  }
  // Each sound of the table alone: a loop of music, an effect to its end.
  std::vector<Heard> HearEach() {
    std::vector<Heard> out;
    for (int i = 0; i < table_->GetCount(); ++i) {
      const SoundDef* def = table_->GetDef(i);
      if (!def) continue;
      const int track = table_->Play(i);
      EXPECT_GE(track, 0) << def->file;
      if (track < 0) continue;
      PassAll();  // open and fill
      PassAll();  // play
      const plat::AudioBuffer* buffer = mgr_->GetTrack(track)->GetBuffer();
      EXPECT_NE(buffer, nullptr) << def->file;
      if (!buffer) continue;
      const double attenuation = buffer->GetVolume() / 100.0;
      Heard h = Measure(Mix(std::max(Seconds(files_[tools::kDemoSoundDir + def->file]), 0.1)));
      h.file = def->file;
      h.music = track < DS8_CSoundMgr::kBgmTracks;
      h.attenuation = attenuation;
      out.push_back(h);
      StopAll();
      clock_.clock.Advance(1000);
    }
    return out;
  }

  static std::map<std::string, std::vector<uint8_t>> files_;
  ScopedFakeClock clock_;  // the start filter counts in its milliseconds
  std::unique_ptr<DS8_CSoundMgr> mgr_;
  std::unique_ptr<SoundTable> table_;
};

std::map<std::string, std::vector<uint8_t>> DemoSoundLevels::files_;

// Each sound's family: its band of attenuation at the default volumes (dB)
// and, for effects, how far the effect stands over the music in the octave
// where it stands out most (dB).
struct Family {
  const char* name;
  double lowest, highest;  // attenuation
  double over;
};
constexpr Family kMusic{"music", -8.5, -8.0, 0};
constexpr Family kStream{"shot stream", -14.5, -13.0, 6.0};
constexpr Family kWeapons{"weapons", -14.0, -12.5, 3.0};
constexpr Family kHits{"hits", -14.0, -11.0, 6.0};
constexpr Family kExplosions{"explosions and the ship's hit", -12.5, -11.0, 7.5};
constexpr Family kCues{"cues", -13.5, -8.0, 3.0};

const Family* FamilyOf(const std::string& file) {
  static const std::map<std::string, const Family*> table = {
      {"se_shot.ogg", &kStream},           {"se_funnel.ogg", &kStream},
      {"se_missile.ogg", &kWeapons},       {"se_laser.ogg", &kWeapons},
      {"se_winder.ogg", &kWeapons},        {"se_hit.ogg", &kHits},
      {"se_boss_hit.ogg", &kHits},         {"se_player_hit.ogg", &kExplosions},
      {"se_explosion.ogg", &kExplosions},  {"se_explosion_big.ogg", &kExplosions},
      {"se_weapon.ogg", &kCues},           {"se_speed.ogg", &kCues},
      {"se_turn.ogg", &kCues},             {"se_extend.ogg", &kCues},
      {"se_warning.ogg", &kCues},          {"se_beam_charge.ogg", &kCues},
      {"se_beam.ogg", &kCues},             {"se_funnel_call.ogg", &kCues},
      {"se_funnel_release.ogg", &kCues},   {"se_sabre_windup.ogg", &kCues},
      {"se_sabre_dash.ogg", &kCues},       {"se_cursor.ogg", &kCues},
      {"se_decide.ogg", &kCues},           {"se_pause.ogg", &kCues},
      {"se_volume.ogg", &kCues},
  };
  if (file.rfind("bgm_", 0) == 0) return &kMusic;
  auto it = table.find(file);
  return it == table.end() ? nullptr : it->second;
}

TEST_F(DemoSoundLevels, EverySoundPlaysInItsBandAtTheDefaultVolumes) {
  const std::vector<Heard> heard = HearEach();
  // The loudest loop of music in each octave: what an effect has to stand over.
  double musicLow = 0, musicHigh = -200, music[tools::kOctaves];
  std::fill(std::begin(music), std::end(music), -200.0);
  int musicCount = 0;
  for (const Heard& h : heard)
    if (h.music) {
      musicLow = std::min(musicLow, h.mix.rms);
      musicHigh = std::max(musicHigh, h.mix.rms);
      for (int b = 0; b < tools::kOctaves; ++b) music[b] = std::max(music[b], h.octave[b].rms);
      ++musicCount;
    }
  ASSERT_GE(musicCount, 7);  // opening, three stages, boss, ending, options
  // The loops share one level: none stands out, the options music included.
  EXPECT_LE(musicHigh - musicLow, 1.0) << "music from " << musicLow << " to " << musicHigh << " dBFS RMS";
  std::map<const Family*, double> quietest, loudest;
  for (const Heard& h : heard) {
    SCOPED_TRACE(h.file);
    const Family* f = FamilyOf(h.file);
    ASSERT_NE(f, nullptr) << "a sound without a band";
    EXPECT_EQ(h.music, f == &kMusic);
    EXPECT_GE(h.attenuation, f->lowest) << f->name;
    EXPECT_LE(h.attenuation, f->highest) << f->name;
    // No sound alone comes near full scale: there is room for many at once.
    EXPECT_LE(h.mix.peak, -7.5);
    if (h.music) {
      EXPECT_GE(h.mix.rms, -20.0);
      EXPECT_LE(h.mix.rms, -16.0);
      continue;
    }
    // Heard over the music: in some octave it stands well over every loop
    // (the music's energy is in its bass, the effects' mostly higher).
    double over = -200;
    for (int b = 0; b < tools::kOctaves; ++b) over = std::max(over, h.octave[b].loudness - music[b]);
    EXPECT_GE(over, f->over) << f->name;
    quietest.try_emplace(f, 0.0);
    loudest.try_emplace(f, -200.0);
    quietest[f] = std::min(quietest[f], h.mix.loudness);
    loudest[f] = std::max(loudest[f], h.mix.loudness);
  }
  // Over the whole spectrum the stream of shots stays under what it hits.
  EXPECT_LE(loudest[&kStream] + 1.0, quietest[&kHits]);
  EXPECT_LE(loudest[&kHits], loudest[&kExplosions]);
}

// The boss fight at its busiest, frame by frame: its music, the shot
// stream with 5-WAY missiles and then the laser, every bolt striking the
// core, a beam volley after its charge, funnels released, hit and destroyed
// in a row, the ship hit and lost. Sounds of one frame start on the same
// sample, so their attacks coincide. The mix stays under full scale.
TEST_F(DemoSoundLevels, BossFightAtItsBusiestDoesNotClip) {
  struct Cue {
    const char* file;
    int first, every, count;  // frames at 60 a second
  };
  const Cue cues[] = {
      {"bgm_boss.ogg", 0, 0, 1},          {"se_shot.ogg", 0, 7, 40},         {"se_missile.ogg", 2, 26, 6},
      {"se_laser.ogg", 150, 14, 10},      {"se_boss_hit.ogg", 4, 7, 40},     {"se_beam_charge.ogg", 20, 0, 1},
      {"se_beam.ogg", 80, 20, 3},         {"se_funnel_call.ogg", 140, 0, 1}, {"se_funnel_release.ogg", 160, 12, 2},
      {"se_hit.ogg", 190, 7, 6},          {"se_explosion.ogg", 226, 3, 5},   {"se_player_hit.ogg", 120, 0, 1},
      {"se_player_hit.ogg", 236, 0, 1},   {"se_explosion_big.ogg", 240, 0, 1},
  };
  std::map<int, std::vector<int>> starts;  // frame -> sound indices
  for (const Cue& c : cues) {
    int index = -1;
    for (int i = 0; i < table_->GetCount() && index < 0; ++i)
      if (table_->GetDef(i) && table_->GetDef(i)->file == c.file) index = i;
    ASSERT_GE(index, 0) << c.file;
    for (int k = 0; k < c.count; ++k) starts[c.first + k * c.every].push_back(index);
  }
  const uint32_t perFrame = uint32_t(kRate / 60);
  std::vector<int16_t> pcm;
  for (int frame = 0; frame < 300; ++frame) {
    for (int index : starts[frame]) table_->Play(index);
    clock_.clock.Advance(frame % 3 == 2 ? 16 : 17);
    PassAll();
    PassAll();
    std::vector<int16_t> part(perFrame * 2);
    mgr_->GetDevice()->Mix(part.data(), perFrame);
    pcm.insert(pcm.end(), part.begin(), part.end());
  }
  const tools::SoundLevels l = tools::Measure(pcm, 2, 0, pcm.size() / 2, kRate);
  EXPECT_LT(l.peak, -1.0) << "RMS " << l.rms << ", loudest 50 ms " << l.loudness << " dBFS";
}

}  // namespace
