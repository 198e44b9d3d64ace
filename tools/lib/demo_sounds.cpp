#include "tools/lib/demo_sounds.h"

#include <cmath>

#include "tools/lib/ogg_writer.h"

namespace tools::art {

std::vector<uint8_t> BuildSound(const Sound& s) {
  OggSpec spec;
  spec.frames = s.music ? 44100 * 10 : 44100 / 4;
  const float f = s.music ? 220.0f : 880.0f;
  const bool music = s.music;
  return EncodeOgg(spec, [&](uint32_t i, int) {
    const float t = float(i) / 44100.0f;
    const float env = music ? 0.3f : 0.5f * std::exp(-t * 30.0f);
    return env * std::sin(2.0f * 3.1415927f * f * t);
  });
}

}  // namespace tools::art
