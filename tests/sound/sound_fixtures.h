// Small Ogg files and a sound manager on the fake output, shared by the
// sound suites.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "sound/sound_file.h"
#include "sound/sound_mgr.h"
#include "support/fake_clock.h"
#include "tools/lib/ogg_writer.h"

inline std::vector<uint8_t> ToneOgg(double seconds, int rate = 22050, int channels = 1) {
  tools::OggSpec desc;
  desc.rate = rate;
  desc.channels = channels;
  desc.frames = static_cast<uint32_t>(seconds * rate + 0.5);
  return tools::MakeOgg(desc);
}

// A manager without threads or real output; every file it asks for is
// answered at once from files (missing names: a request without data).
struct FakeSoundMgr {
  std::map<std::string, std::vector<uint8_t>> files;
  std::map<std::string, int> requests;  // times each path was asked for
  DS8_CSoundMgr mgr;

  FakeSoundMgr() : mgr(Options(this)) { mgr.Init(nullptr, "snd\\"); }

  static SoundMgrOptions Options(FakeSoundMgr* self) {
    SoundMgrOptions o;
    o.backend = plat::AudioBackend::Fake;
    o.threads = false;
    o.requester = [self](const std::string& path) {
      ++self->requests[path];
      auto it = self->files.find(path);
      return MakeDoneSoundRequest(path, it == self->files.end() ? std::vector<uint8_t>{}
                                                                 : it->second);
    };
    return o;
  }
  DS8_CSoundTrack* Track(int i) { return mgr.GetTrack(i); }
  void PassAll() {
    for (int i = 0; i < mgr.GetTrackCount(); ++i) mgr.GetTrack(i)->Pass();
  }
};


