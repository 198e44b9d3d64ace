/*
 * Points SDL's sound output at a file and later finds the loudest sample in it, so a test can tell
 * sound from silence.
 */
#include "tests/support/audio_env.h"

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/files.h"

namespace bwtest {

void UseDiskAudio(const std::string& file) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
}

int DiskAudioPeak(const std::string& file) {
  std::vector<uint8_t> raw;
  if (!plat::ReadWholeFile(file, raw)) return 0;
  int peak = 0;
  for (size_t i = 0; i + 1 < raw.size(); i += 2) {
    // Low byte first: bytes 00 80 give -32768, whose absolute value 32768 still fits the int.
    int v = static_cast<int16_t>(raw[i] | (raw[i + 1] << 8));
    if (std::abs(v) > peak) peak = std::abs(v);
  }
  return peak;
}

}  // namespace bwtest
