// Ogg Vorbis writer (libvorbisenc) for tests, fuzz seeds and the demo data:
// a given number of frames of a tone, noise or silence.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tools {

struct OggSpec {
  enum class Kind { Tone, Noise, Silence };
  Kind kind = Kind::Tone;
  int channels = 1;
  int rate = 44100;
  uint32_t frames = 44100;
  float frequency = 440.0f;  // tone only
  float amplitude = 0.5f;    // 0..1 of full scale
  float quality = 0.2f;      // vorbisenc VBR quality, -0.1..1
  uint32_t seed = 1;         // noise only
  // When not 0, the identification header claims this rate (the audio is
  // still encoded at rate): for files a decoder must refuse.
  int header_rate = 0;
};

// Empty on failure (a format vorbisenc refuses).
std::vector<uint8_t> MakeOgg(const OggSpec& desc);
bool WriteOggFile(const std::string& path, const OggSpec& desc);
// Interleaved samples in -1..1 (frames x channels).
std::vector<uint8_t> MakeOggPcm(const std::vector<float>& samples, int channels, int rate,
                                float quality = 0.3f);
// The encoder itself: desc gives the format and the frame count, sample(frame,
// channel) the audio (the kind and tone fields are not used).
std::vector<uint8_t> EncodeOgg(const OggSpec& desc, const std::function<float(uint32_t, int)>& sample);

}  // namespace tools
