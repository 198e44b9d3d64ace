// Levels of sound as the output hands it to the device (16-bit PCM), for
// the tests and the measurements of the demo's mix: RMS, the loudness of a
// short sound (the RMS of its loudest 50 ms), peaks, samples at full scale,
// and one-octave bands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tools {

inline constexpr double kOctaveHz[] = {125, 250, 500, 1000, 2000, 4000, 8000};
inline constexpr int kOctaves = 7;

// 20 log10 of an amplitude (full scale 1), -140 for silence.
double Dbfs(double amplitude);

struct SoundLevels {
  double rms = -140, loudness = -140, peak = -140;  // dBFS
  long clipped = 0;                                 // samples at full scale
};

// Of samples in -1..1 at `rate`.
SoundLevels Measure(const std::vector<double>& x, int rate);
// Of frames [from, to) of interleaved 16-bit PCM, every channel.
SoundLevels Measure(const std::vector<int16_t>& pcm, int channels, size_t from, size_t to, int rate);
// One channel of interleaved 16-bit PCM, in -1..1.
std::vector<double> Channel(const std::vector<int16_t>& pcm, int channels, int channel);
// A band-pass of one octave around hz: a biquad of unit gain at its centre.
std::vector<double> Octave(const std::vector<double>& x, double hz, int rate);

}  // namespace tools
