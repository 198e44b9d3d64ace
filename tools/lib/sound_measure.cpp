/*
 * Measures PCM by reducing it to RMS, peak and the loudest short window. Both Measure overloads
 * hand Levels an accessor that yields samples scaled to full scale 1, so the arithmetic exists
 * once. Channel and Octave prepare mono input for the first overload.
 */
#include "tools/lib/sound_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tools {

// The threshold 1e-7 is itself -140 dB, so the floor joins the curve without a step and log10 does
// not see zero.
double Dbfs(double amplitude) { return amplitude > 1e-7 ? 20.0 * std::log10(amplitude) : -140.0; }

namespace {

// x(i) for i in [0, n) of `channels` interleaved channels.
template <typename Sample>
SoundLevels Levels(size_t n, int channels, int rate, Sample x) {
  SoundLevels l;
  double power = 0, peak = 0, best = 0;
  for (size_t i = 0; i < n * size_t(channels); ++i) {
    const double v = x(i);
    power += v * v;
    peak = std::max(peak, std::fabs(v));
    // The limit is the largest positive 16-bit value, so 32767 and -32768 both count.
    if (std::fabs(v) >= 32767.0 / 32768.0) ++l.clipped;
  }
  // The window is 50 ms, or the whole sound if shorter, and moves by a tenth of itself: 2205 and
  // 220 frames at 44100. A hop of at least 1 keeps the loop moving.
  const size_t w = std::min(n, size_t(rate / 20)), hop = std::max<size_t>(1, w / 10);
  for (size_t i = 0; w > 0 && i + w <= n; i += hop) {
    double p = 0;
    for (size_t j = i * size_t(channels); j < (i + w) * size_t(channels); ++j) p += x(j) * x(j);
    best = std::max(best, p / double(w * size_t(channels)));
  }
  if (n > 0) l.rms = Dbfs(std::sqrt(power / double(n * size_t(channels))));
  l.loudness = Dbfs(std::sqrt(best));
  l.peak = Dbfs(peak);
  return l;
}

}  // namespace

SoundLevels Measure(const std::vector<double>& x, int rate) {
  return Levels(x.size(), 1, rate, [&](size_t i) { return x[i]; });
}

SoundLevels Measure(const std::vector<int16_t>& pcm, int channels, size_t from, size_t to, int rate) {
  const size_t frames = pcm.size() / size_t(channels);
  to = std::min(to, frames);
  // Clamped after to, so that to - from cannot wrap below zero.
  from = std::min(from, to);
  const int16_t* p = pcm.data() + from * size_t(channels);
  return Levels(to - from, channels, rate, [&](size_t i) { return p[i] / 32768.0; });
}

std::vector<double> Channel(const std::vector<int16_t>& pcm, int channels, int channel) {
  std::vector<double> x(pcm.size() / size_t(channels));
  for (size_t i = 0; i < x.size(); ++i) x[i] = pcm[i * size_t(channels) + size_t(channel)] / 32768.0;
  return x;
}

std::vector<double> Octave(const std::vector<double>& x, double hz, int rate) {
  // The divisor 2 * sqrt(2) is 2Q for a band one octave wide. The filter's b1 is zero, so the sum
  // below has no x1 term.
  const double w = 2 * M_PI * hz / rate, alpha = std::sin(w) / (2 * std::sqrt(2.0)), a0 = 1 + alpha;
  const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
  std::vector<double> y(x.size());
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    y[i] = b0 * x[i] + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x[i], y2 = y1, y1 = y[i];
  }
  return y;
}

}  // namespace tools
