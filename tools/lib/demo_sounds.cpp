// A small synthesiser for the demo's sounds: table oscillators, a few
// instruments (music box, pluck, bass, pad, lead, brass, drums, clock
// ticks), a step sequencer whose notes wrap round the end of a loop so the
// music loops without a seam, and a ping-pong echo that wraps the same way.
#include "tools/lib/demo_sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "tools/lib/ogg_writer.h"

namespace tools::art {

namespace {

constexpr double kTau = 6.283185307179586;
constexpr int kFxRate = 44100;
constexpr int kMusicRate = 24000;  // music: cheap to encode, still clear

// ---------------------------------------------------------------- oscillators

const std::array<float, 4097>& SineTable() {
  static const std::array<float, 4097> t = [] {
    std::array<float, 4097> a{};
    for (size_t i = 0; i < a.size(); ++i) a[i] = float(std::sin(kTau * double(i) / 4096.0));
    return a;
  }();
  return t;
}

// sin(2 pi phase), phase in cycles.
inline float Sn(double phase) {
  const auto& t = SineTable();
  double f = phase - std::floor(phase);
  const double x = f * 4096.0;
  const size_t i = size_t(x);
  const float frac = float(x - double(i));
  return t[i] + (t[i + 1] - t[i]) * frac;
}

struct Noise {
  uint32_t s = 12345;
  float Next() {
    s = s * 1664525u + 1013904223u;
    return float(int32_t(s)) / 2147483648.0f;
  }
};

float MidiHz(float note) { return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f); }

// ---------------------------------------------------------------- buffers

struct Buffer {
  int rate;
  size_t len;
  bool loop;  // notes past the end wrap to the start
  std::vector<float> l, r;
  Buffer(int rt, double seconds, bool lp, bool stereo)
      : rate(rt), len(size_t(seconds * rt)), loop(lp), l(len, 0.0f), r(stereo ? len : 0, 0.0f) {}
  void Put(size_t i, float v, float pan) {  // pan -1 left .. 1 right
    if (i >= len) {
      if (!loop) return;
      i %= len;
    }
    if (r.empty()) {
      l[i] += v;
      return;
    }
    l[i] += v * std::min(1.0f, 1.0f - pan);
    r[i] += v * std::min(1.0f, 1.0f + pan);
  }
};

// Instruments render one note straight into a buffer: oscillators step
// their phase, envelopes decay by a factor per sample.
using Instrument = void (*)(Buffer& b, double start, double dur, float gain, float pan, float hz);

// sin(2 pi phase) for a phase near [0, 1) (modulation may push it a
// little either side: the offset keeps the index positive).
inline float SnUnit(double phase) {
  const auto& t = SineTable();
  const double x = phase * 4096.0 + 16384.0;
  if (!(x >= 0.0 && x < 1e9)) return 0.0f;
  const size_t i0 = size_t(x);
  const size_t i = i0 & 4095;
  const float frac = float(x - double(i0));
  return t[i] + (t[i + 1] - t[i]) * frac;
}

struct Osc {
  double ph = 0, inc = 0;
  Osc(float hz, int rate) : inc(double(hz) / rate) {}
  float Next() {
    const float v = SnUnit(ph);
    ph += inc;
    if (ph >= 1.0) ph -= 1.0;
    return v;
  }
};

inline float DecayPerSample(double perSecond, int rate) { return float(std::exp(-perSecond / rate)); }

template <typename F>
void Render(Buffer& b, double start, double seconds, float gain, float pan, F&& sample) {
  const size_t s0 = size_t(std::max(0.0, start) * b.rate);
  size_t n = std::min(size_t(seconds * b.rate), b.len);
  if (!b.loop) n = s0 < b.len ? std::min(n, b.len - s0) : 0;
  const bool stereo = !b.r.empty();
  const float gl = gain * (stereo ? std::min(1.0f, 1.0f - pan) : 1.0f), gr = gain * std::min(1.0f, 1.0f + pan);
  size_t j = s0 % std::max<size_t>(1, b.len);
  float* l = b.l.data();
  float* r = stereo ? b.r.data() : nullptr;
  for (size_t i = 0; i < n; ++i) {
    const float v = sample(i);
    l[j] += v * gl;
    if (r) r[j] += v * gr;
    if (++j == b.len) j = 0;
  }
}

// Attack, then a linear fall to sustain, held until the note's end, then a release.
struct Adsr {
  size_t at, dt, held, rt;
  float sus;
  Adsr(double dur, int rate, float attack, float decay, float sustain, float release)
      : at(size_t(attack * rate) + 1), dt(size_t(decay * rate) + 1), held(size_t(dur * rate)),
        rt(size_t(release * rate) + 1), sus(sustain) {}
  float At(size_t i) const {
    float e = i < at ? float(i) / float(at) : i < at + dt ? 1.0f - (1.0f - sus) * float(i - at) / float(dt) : sus;
    if (i > held) e *= std::max(0.0f, 1.0f - float(i - held) / float(rt));
    return e;
  }
};

void MusicBox(Buffer& b, double start, double, float gain, float pan, float hz) {
  Osc car(hz, b.rate), mod(hz * 3.5f, b.rate), oct(hz * 2.0f, b.rate);
  float env = 1.0f, idx = 0.036f, e2 = 0.25f;
  const float ke = DecayPerSample(3.2, b.rate), ki = DecayPerSample(9.0, b.rate), k2 = DecayPerSample(6.0, b.rate);
  const size_t click = size_t(b.rate / 800);
  const size_t n = size_t(0.85 * b.rate), fade = n - n / 6;
  Render(b, start, 0.85, gain, pan, [&](size_t i) {
    car.ph += mod.Next() * idx + 1.0;  // a little phase modulation: bell-like
    car.ph -= std::floor(car.ph);
    float v = env * (car.Next() + e2 * oct.Next());
    if (i < click) v *= float(i) / float(click);
    if (i > fade) v *= float(n - i) / float(n - fade);
    env *= ke;
    idx *= ki;
    e2 *= k2;
    return v;
  });
}

// dur sets how long it rings.
void Bell(Buffer& b, double start, double dur, float gain, float pan, float hz) {
  Osc car(hz, b.rate), mod(hz * 1.41f, b.rate), part(hz * 2.76f, b.rate);
  const double decay = std::max(2.0, 3.0 / std::max(0.05, dur));
  float env = 1.0f, idx = 0.01f, e2 = 0.3f;
  const float ke = DecayPerSample(decay, b.rate), ki = DecayPerSample(decay * 1.5, b.rate),
              k2 = DecayPerSample(decay * 2, b.rate);
  Render(b, start, std::min(3.0, 6.0 / decay + 0.05), gain, pan, [&](size_t i) {
    car.ph += mod.Next() * idx;
    if (car.ph >= 1.0) car.ph -= 1.0;
    if (car.ph < 0.0) car.ph += 1.0;
    const float v = env * (car.Next() * 0.8f + e2 * part.Next()) * std::min(1.0f, float(i) / 60.0f);
    env *= ke;
    idx *= ki;
    e2 *= k2;
    return v;
  });
}

template <int N>
struct Harmonics {
  Osc o[N];
  template <size_t... I>
  Harmonics(float hz, int rate, std::index_sequence<I...>) : o{Osc(hz * float(I + 1), rate)...} {}
  Harmonics(float hz, int rate) : Harmonics(hz, rate, std::make_index_sequence<N>()) {}
};

void Pluck(Buffer& b, double start, double, float gain, float pan, float hz) {
  Harmonics<6> h(hz, b.rate);
  float e[6], k[6];
  for (int j = 0; j < 6; ++j) {
    e[j] = 1.0f / float(j + 1);
    k[j] = DecayPerSample(2.5 + 2.2 * (j + 1), b.rate);
  }
  Render(b, start, 0.8, gain, pan, [&](size_t i) {
    float v = 0;
    for (int j = 0; j < 6; ++j) {
      v += h.o[j].Next() * e[j];
      e[j] *= k[j];
    }
    return v * std::min(1.0f, float(i) / 64.0f);
  });
}

void Bass(Buffer& b, double start, double dur, float gain, float pan, float hz) {
  Harmonics<6> h(hz, b.rate);
  const Adsr env(dur, b.rate, 0.004f, 0.12f, 0.65f, 0.05f);
  float bright = 1.0f;
  const float kb = DecayPerSample(10.0, b.rate);
  Render(b, start, dur + 0.06, gain, pan, [&](size_t i) {
    const float br = 0.35f + 0.65f * bright;
    bright *= kb;
    float v = 0, w = 1;
    for (int j = 0; j < 6; ++j) {
      v += h.o[j].Next() * w / float(j + 1);
      w *= br;
    }
    return v * env.At(i);
  });
}

void Pad(Buffer& b, double start, double dur, float gain, float pan, float hz) {
  Osc o[3] = {{hz, b.rate}, {hz * 1.004f, b.rate}, {hz * 2.994f, b.rate}};
  const Adsr env(dur, b.rate, 0.35f, 0.3f, 0.8f, 0.6f);
  Render(b, start, dur + 0.6, gain * 0.6f, pan, [&](size_t i) {
    const float v = o[0].Next() + o[1].Next() + o[2].Next() * 0.3f;
    return v * env.At(i);
  });
}

void Lead(Buffer& b, double start, double dur, float gain, float pan, float hz) {
  Osc o[5] = {{hz, b.rate}, {hz * 3, b.rate}, {hz * 5, b.rate}, {hz * 7, b.rate}, {hz * 2, b.rate}};
  const float amp[5] = {1.0f, 1.0f / 3, 1.0f / 5, 1.0f / 7, 0.3f};
  Osc vib(5.5f, b.rate);
  const Adsr env(dur, b.rate, 0.01f, 0.1f, 0.7f, 0.08f);
  const size_t vibStart = size_t(0.15 * b.rate);
  Render(b, start, dur + 0.09, gain * 0.55f, pan, [&](size_t i) {
    const float depth = i > vibStart ? std::min(1.0f, float(i - vibStart) / float(b.rate / 4)) * 0.004f : 0.0f;
    const double w = double(depth * vib.Next());
    float v = 0;
    for (int j = 0; j < 5; ++j) {
      v += o[j].Next() * amp[j];
      o[j].ph += o[j].inc * w;
      o[j].ph -= std::floor(o[j].ph);
    }
    return v * env.At(i);
  });
}

void Brass(Buffer& b, double start, double dur, float gain, float pan, float hz) {
  Harmonics<6> h(hz, b.rate);
  const Adsr env(dur, b.rate, 0.03f, 0.15f, 0.75f, 0.1f);
  const float openStep = 12.0f / float(b.rate);
  Render(b, start, dur + 0.11, gain * 0.6f, pan, [&](size_t i) {
    const float br = 0.25f + 0.6f * std::min(1.0f, float(i) * openStep);
    float v = 0, w = 1;
    for (int j = 0; j < 6; ++j) {
      v += h.o[j].Next() * w / float(j + 1);
      w *= br;
    }
    return v * env.At(i);
  });
}

void Kick(Buffer& b, double start, double, float gain, float pan, float) {
  double ph = 0;
  float env = 1.0f, click = 0.3f, sweep = 1.0f;
  const float ke = DecayPerSample(7.0, b.rate), kc = DecayPerSample(300.0, b.rate), ks = DecayPerSample(18.0, b.rate);
  Render(b, start, 0.45, gain, pan, [&](size_t) {
    ph += (42.0 + 68.0 * sweep) / b.rate;
    sweep *= ks;
    if (ph >= 1.0) ph -= 1.0;
    const float v = Sn(ph) * env + click;
    env *= ke;
    click *= kc;
    return v;
  });
}

void Snare(Buffer& b, double start, double, float gain, float pan, float) {
  Noise n;
  n.s = uint32_t(start * 1000.0) * 2654435761u + 1;
  Osc tone(185.0f, b.rate);
  float en = 0.6f, et = 0.4f;
  const float kn = DecayPerSample(22.0, b.rate), kt = DecayPerSample(30.0, b.rate);
  Render(b, start, 0.25, gain, pan, [&](size_t) {
    const float v = n.Next() * en + tone.Next() * et;
    en *= kn;
    et *= kt;
    return v;
  });
}

// A hi-hat; hz carries its decay rate.
void Hat(Buffer& b, double start, double, float gain, float pan, float decay) {
  Noise n;
  n.s = uint32_t(start * 1000.0) * 2654435761u + 7;
  float prev = 0, env = 0.5f;
  const float k = DecayPerSample(decay, b.rate);
  Render(b, start, std::min(0.4, 5.0 / decay), gain, pan, [&](size_t) {
    const float x = n.Next();
    const float v = (x - prev) * env;
    prev = x;
    env *= k;
    return v;
  });
}

// The clock of the game: a short tick (high) or tock (lower).
void Tick(Buffer& b, double start, double, float gain, float pan, float hz) {
  Noise n;
  Osc o(hz, b.rate);
  float env = 1.0f;
  const float k = DecayPerSample(140.0, b.rate);
  Render(b, start, 0.05, gain, pan, [&](size_t) {
    const float v = (o.Next() * 0.7f + 0.5f * n.Next()) * env;
    env *= k;
    return v;
  });
}

void Play(Buffer& b, double start, double dur, float gain, float pan, Instrument inst, float hz = 0) {
  inst(b, start, dur, gain, pan, hz);
}

// ---------------------------------------------------------------- echo and output

void Echo(Buffer& b, double delaySec, float feedback, float wet) {
  const size_t d = size_t(delaySec * b.rate);
  if (d == 0 || d >= b.len) return;
  const bool stereo = !b.r.empty();
  std::vector<float> el(b.len, 0.0f), er(stereo ? b.len : 0, 0.0f);
  // Ping-pong: left feeds right and back. Three passes let the wrapped
  // start of a loop take the echoes of its end.
  const int passes = b.loop ? 3 : 1;
  for (int p = 0; p < passes; ++p)
    for (size_t i = 0; i < b.len; ++i) {
      const bool wrapped = i < d;
      if (wrapped && !b.loop) continue;
      const size_t j = wrapped ? i + b.len - d : i - d;
      if (stereo) {
        el[i] = b.r[j] * 0.5f + er[j] * feedback;
        er[i] = b.l[j] * 0.5f + el[j] * feedback;
      } else {
        el[i] = b.l[j] + el[j] * feedback;
      }
    }
  for (size_t i = 0; i < b.len; ++i) {
    b.l[i] += el[i] * wet;
    if (stereo) b.r[i] += er[i] * wet;
  }
}

// ---------------------------------------------------------------- levels
//
// The game plays a sound at trunc(group x master x volume) - 10000
// hundredths of a decibel, so at the default master (0.92) a sound at full
// volume is already 8 dB down. The files are made as loud as they can be:
// every loop of music at one RMS, every effect at one loudness (the RMS of
// its loudest 50 ms), so that the sound table alone sets the mix. A limiter
// turns the highest peaks down to a ceiling under full scale; effects made
// of noise are saturated first, since noise has peaks far above its body.

constexpr float kCeiling = 0.8f;        // -1.9 dBFS: room for the encoder's overshoot
constexpr float kMusicRms = 0.266f;     // -11.5 dBFS
constexpr float kEffectLevel = 0.473f;  // -6.5 dBFS
constexpr float kMostLimitDb = 6.0f;    // a sound of sharp clicks stays quieter rather than turn into a buzz

float Peak(const Buffer& b) {
  float peak = 1e-6f;
  for (float v : b.l) peak = std::max(peak, std::fabs(v));
  for (float v : b.r) peak = std::max(peak, std::fabs(v));
  return peak;
}

double Rms(const Buffer& b) {
  double power = 0;
  for (float v : b.l) power += double(v) * v;
  for (float v : b.r) power += double(v) * v;
  return std::sqrt(power / double(std::max<size_t>(1, b.l.size() + b.r.size())));
}

// The RMS of the loudest 50 ms.
double Loudness(const Buffer& b) {
  const size_t w = std::min(b.len, size_t(b.rate / 20)), hop = std::max<size_t>(1, w / 10);
  const size_t ch = b.r.empty() ? 1 : 2;
  double best = 0;
  for (size_t i = 0; i + w <= b.len; i += hop) {
    double power = 0;
    for (size_t j = i; j < i + w; ++j) {
      power += double(b.l[j]) * b.l[j];
      if (ch == 2) power += double(b.r[j]) * b.r[j];
    }
    best = std::max(best, power / double(w * ch));
  }
  return std::sqrt(best);
}

void Scale(Buffer& b, float g) {
  for (float& v : b.l) v *= g;
  for (float& v : b.r) v *= g;
}

// Minimum of v over [i - h, i + h] for every i, in O(n) (blocks of 2h + 1
// with running minima from either side); outside the buffer a loop wraps
// and an effect repeats its edge.
std::vector<float> WindowMin(const std::vector<float>& v, size_t h, bool loop) {
  const size_t n = v.size(), w = 2 * h + 1, m = n + 2 * h;
  std::vector<float> x(m), pre(m), suf(m), out(n);
  for (size_t i = 0; i < m; ++i) {
    const long k = long(i) - long(h);
    x[i] = v[loop ? size_t((k % long(n) + long(n)) % long(n)) : size_t(std::clamp(k, 0L, long(n) - 1))];
  }
  for (size_t i = 0; i < m; ++i) pre[i] = i % w == 0 ? x[i] : std::min(pre[i - 1], x[i]);
  for (size_t i = m; i-- > 0;) suf[i] = i + 1 == m || (i + 1) % w == 0 ? x[i] : std::min(suf[i + 1], x[i]);
  for (size_t i = 0; i < n; ++i) out[i] = std::min(suf[i], pre[i + 2 * h]);
  return out;
}

// Every sample's gain is at most what brings it under the ceiling: the
// needed gains' minimum over +-2h, a return toward 1 over `release`
// seconds, then a mean over +-h (each gain in that mean saw this sample's
// need). A loop's gain wraps round its end like its notes.
void Limit(Buffer& b, float ceiling, double window, double release) {
  const size_t n = b.len;
  if (n == 0) return;
  const size_t h = std::max<size_t>(1, size_t(window * b.rate / 2));
  std::vector<float> need(n);
  for (size_t i = 0; i < n; ++i) {
    const float a = std::max(std::fabs(b.l[i]), b.r.empty() ? 0.0f : std::fabs(b.r[i]));
    need[i] = a > ceiling ? ceiling / a : 1.0f;
  }
  const std::vector<float> low = WindowMin(need, 2 * h, b.loop);
  std::vector<float> env(n);
  const float up = 1.0f - DecayPerSample(1.0 / release, b.rate);
  float e = 1.0f;
  for (int pass = 0; pass < (b.loop ? 2 : 1); ++pass)  // a loop's start takes the release of its end
    for (size_t i = 0; i < n; ++i) env[i] = e = std::min(low[i], e + (1.0f - e) * up);
  auto at = [&](size_t i, long d) {
    const long k = long(i) + d;
    if (b.loop) return env[size_t((k % long(n) + long(n)) % long(n))];
    return env[size_t(std::clamp(k, 0L, long(n) - 1))];
  };
  double sum = 0;
  for (long d = -long(h); d <= long(h); ++d) sum += at(0, d);
  const double count = double(2 * h + 1);
  for (size_t i = 0; i < n; ++i) {
    const float g = float(sum / count);
    b.l[i] = std::clamp(b.l[i] * g, -ceiling, ceiling);
    if (!b.r.empty()) b.r[i] = std::clamp(b.r[i] * g, -ceiling, ceiling);
    sum += at(i, long(h) + 1) - at(i, -long(h));
  }
}

void MasterMusic(Buffer& b) {
  for (int round = 0; round < 3; ++round) {  // limiting takes a little of the level: make it up
    Scale(b, float(kMusicRms / std::max(1e-9, Rms(b))));
    Limit(b, kCeiling, 0.005, 0.08);
  }
}

// drive > 0: a tanh saturation of that drive first.
void MasterEffect(Buffer& b, float drive) {
  if (drive > 0) {
    const float peak = Peak(b), norm = std::tanh(drive);
    for (float& v : b.l) v = std::tanh(drive * v / peak) / norm;
    for (float& v : b.r) v = std::tanh(drive * v / peak) / norm;
  }
  // The gain that reaches the loudness after limiting, by bisection.
  auto limited = [&](float g) {
    Buffer t = b;
    Scale(t, g);
    Limit(t, kCeiling, 0.003, 0.04);
    return t;
  };
  float lo = 0, hi = kCeiling * std::pow(10.0f, kMostLimitDb / 20.0f) / Peak(b);
  if (Loudness(limited(hi)) > kEffectLevel)
    for (int i = 0; i < 20; ++i) {
      const float mid = 0.5f * (lo + hi);
      (Loudness(limited(mid)) < kEffectLevel ? lo : hi) = mid;
    }
  b = limited(hi);
}

std::vector<uint8_t> Encode(const Buffer& b, float quality) {
  const int ch = b.r.empty() ? 1 : 2;
  std::vector<float> pcm(b.len * size_t(ch));
  for (size_t i = 0; i < b.len; ++i) {
    pcm[i * size_t(ch)] = b.l[i];
    if (ch == 2) pcm[i * 2 + 1] = b.r[i];
  }
  if (!b.loop) {  // effects: a short fade so the very end is silent
    const size_t fade = std::min<size_t>(b.len, size_t(b.rate) / 100);
    for (size_t i = 0; i < fade; ++i)
      for (int c = 0; c < ch; ++c) pcm[(b.len - 1 - i) * size_t(ch) + size_t(c)] *= float(i) / float(fade);
  }
  return MakeOggPcm(pcm, ch, b.rate, quality);
}

// ---------------------------------------------------------------- music

// Scales as semitone steps; a chord is the scale degrees 1-3-5(-7) of a root degree.
struct Song {
  float bpm;
  int bars;
  int key;                  // MIDI note of the tonic
  std::vector<int> scale;   // semitones of the 7 degrees
  std::vector<int> chords;  // root degree per bar (0-based), cycled
  uint32_t seed;
  int style;  // 0 opening, 1 stage 1, 2 stage 2, 3 stage 3, 4 boss, 5 ending, 6 options
};

const std::vector<int> kMajor = {0, 2, 4, 5, 7, 9, 11};
const std::vector<int> kMinor = {0, 2, 3, 5, 7, 8, 10};
const std::vector<int> kDorian = {0, 2, 3, 5, 7, 9, 10};
const std::vector<int> kMixo = {0, 2, 4, 5, 7, 9, 10};

// MIDI note of scale degree deg (any integer) above the key, in octave oct.
int Degree(const Song& s, int deg, int oct) {
  const int n = int(s.scale.size());
  int o = deg >= 0 ? deg / n : -((-deg + n - 1) / n);
  const int d = deg - o * n;
  return s.key + 12 * (oct + o) + s.scale[size_t(d)];
}

struct Rng {
  uint32_t s;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  int Pick(int n) { return int(Next() % uint32_t(n)); }
};

// A melody of phrases: two bars of motif A, two of B, A again and a new
// ending, over and over; notes lean on chord tones on strong beats.
struct MelNote {
  int step;   // in eighths from the start
  int len;    // in eighths
  int deg;    // scale degree
};

std::vector<MelNote> Melody(const Song& s, uint32_t seed, int eighthsPerBar = 8) {
  const std::vector<std::vector<int>> rhythms = {
      {2, 1, 1, 2, 2, 3, 1, 4}, {1, 1, 2, 1, 1, 2, 4, 4}, {3, 1, 2, 2, 2, 2, 4},
      {2, 2, 1, 1, 2, 4, 2, 2}, {1, 1, 1, 1, 2, 2, 4, 4}, {4, 2, 2, 3, 1, 4}};
  Rng r{seed | 1};
  auto phrase = [&](int bar0, uint32_t pseed, bool cadence) {
    std::vector<MelNote> out;
    Rng pr{pseed | 1};
    const auto& rh = rhythms[size_t(pr.Pick(int(rhythms.size())))];
    int step = bar0 * eighthsPerBar;
    int deg = s.chords[size_t(bar0) % s.chords.size()] + 2 * pr.Pick(3);
    for (size_t i = 0; i < rh.size(); ++i) {
      const int bar = step / eighthsPerBar;
      const int root = s.chords[size_t(bar) % s.chords.size()];
      const bool strong = step % 4 == 0;
      if (i > 0) {
        int move = pr.Pick(5) - 2;
        if (move == 0) move = pr.Next() & 1 ? 1 : -1;
        deg += move;
        if (strong) {  // snap to the nearest chord tone
          int best = deg, bestDist = 99;
          for (int c : {root, root + 2, root + 4, root + 7, root - 3, root - 5})
            if (std::abs(c - deg) < bestDist) bestDist = std::abs(c - deg), best = c;
          deg = best;
        }
      }
      deg = std::clamp(deg, -2, 11);
      if (cadence && i + 1 == rh.size()) deg = root + (pr.Next() & 1 ? 0 : 2);
      out.push_back({step, rh[i], deg});
      step += rh[i];
    }
    return out;
  };
  std::vector<MelNote> mel;
  const uint32_t a = r.Next(), b = r.Next(), c = r.Next();
  for (int bar = 0; bar + 1 < s.bars; bar += 2) {
    const int part = (bar / 2) % 4;
    const uint32_t ps = part == 1 ? b : part == 3 ? c : a;
    auto ph = phrase(bar, ps, part == 3 || bar + 2 >= s.bars);
    mel.insert(mel.end(), ph.begin(), ph.end());
  }
  return mel;
}

std::vector<uint8_t> MakeSong(const Song& s) {
  const double beat = 60.0 / s.bpm, bar = beat * 4, eighth = beat / 2, sixteenth = beat / 4;
  Buffer b(kMusicRate, bar * s.bars, true, false);  // mono: half the encoding time
  const int st = s.style;
  Rng r{s.seed};
  auto chordAt = [&](int barNo) { return s.chords[size_t(barNo) % s.chords.size()]; };
  for (int bn = 0; bn < s.bars; ++bn) {
    const double t0 = bar * bn;
    const int root = chordAt(bn);
    // Pads hold the chord (slow styles and the boss's drone).
    if (st == 0 || st == 3 || st == 5 || st == 4) {
      for (int k : {0, 2, 4}) {
        const float hz = MidiHz(float(Degree(s, root + k, st == 4 ? -1 : 0)));
        Play(b, t0, bar * 0.98, st == 4 ? 0.09f : 0.12f, k == 0 ? -0.4f : k == 2 ? 0.0f : 0.4f, Pad, hz);
      }
    }
    // Bass.
    for (int e = 0; e < 8; ++e) {
      float hz = MidiHz(float(Degree(s, root, -2)));
      bool on = true;
      double len = eighth * 0.85;
      switch (st) {
        case 0: on = e % 4 == 0; len = beat * 1.8; break;
        case 1: if (e % 2 == 1) hz *= 2.0f; break;
        case 2: break;
        case 3: on = e != 3 && e != 7; if (e == 6) hz = MidiHz(float(Degree(s, root + 4, -2))); break;
        case 4: break;
        case 5: on = e % 4 == 0; len = beat * 1.9; break;
        case 6: on = e % 2 == 0; if (e == 4) hz = MidiHz(float(Degree(s, root + 4, -2))); len = beat * 0.9; break;
      }
      if (!on) continue;
      if (st == 2 || st == 4) {  // driving sixteenths
        for (int h = 0; h < 2; ++h)
          Play(b, t0 + eighth * e + sixteenth * h, sixteenth * 0.8, 0.28f, -0.1f, Bass, hz * (h && e % 4 == 3 ? 2.0f : 1.0f));
      } else {
        Play(b, t0 + eighth * e, len, 0.32f, -0.1f, Bass, hz);
      }
    }
    // Music box arpeggios: the clockwork of every track.
    const int arpEvery = st == 4 ? 0 : st == 2 ? 1 : 2;  // in sixteenths; 0 = none
    if (arpEvery > 0) {
      const int pattern[8] = {0, 2, 4, 7, 4, 2, 4, 2};
      for (int i = 0, n = 0; i < 16; i += arpEvery, ++n) {
        const int deg = root + pattern[n % 8];
        const int oct = st == 5 || st == 0 ? 1 : 1;
        const float gain = (i % 4 == 0 ? 0.1f : 0.07f) * (st == 1 || st == 6 ? 0.9f : 1.0f);
        Play(b, t0 + sixteenth * i, sixteenth, gain, n % 2 ? 0.45f : -0.45f, st == 2 ? Pluck : MusicBox,
             MidiHz(float(Degree(s, deg, oct))));
      }
    }
    // Drums and the clock.
    for (int x = 0; x < 16; ++x) {
      const double t = t0 + sixteenth * x;
      const bool beatHit = x % 4 == 0;
      switch (st) {
        case 0:
        case 5:
          if (beatHit) Play(b, t, 0.05, x % 8 == 0 ? 0.12f : 0.08f, 0.3f, Tick, x % 8 == 0 ? 2600.0f : 1900.0f);
          break;
        case 1:
        case 2:
        case 3:
        case 4:
          if (beatHit && (st != 3 || x != 12)) Play(b, t, 0.3, 0.5f, 0.0f, Kick);
          if (st == 4 && x % 4 == 2) Play(b, t, 0.3, 0.35f, 0.0f, Kick);
          if (x == 4 || x == 12) Play(b, t, 0.2, 0.32f, 0.1f, Snare);
          if (x % 2 == 0 || st == 4 || st == 2)
            Play(b, t, 0.06, x % 4 == 2 ? 0.14f : 0.09f, 0.35f, Hat, x % 8 == 6 ? 18.0f : 45.0f);
          if (beatHit) Play(b, t, 0.05, 0.05f, -0.5f, Tick, 2400.0f);
          break;
        case 6:
          if (x % 4 == 2) Play(b, t, 0.06, 0.1f, 0.35f, Hat, 30.0f);
          if (x == 0 || x == 10) Play(b, t, 0.3, 0.28f, 0.0f, Kick);
          if (beatHit) Play(b, t, 0.05, 0.06f, -0.4f, Tick, 2200.0f);
          break;
      }
    }
    // Boss: brass stabs on the chord.
    if (st == 4) {
      const int hits[4] = {0, 3, 6, 10};
      for (int h : hits)
        for (int k : {0, 2, 4})
          Play(b, t0 + sixteenth * h, sixteenth * 1.6, 0.08f, k == 2 ? 0.3f : -0.2f, Brass, MidiHz(float(Degree(s, root + k, 0))));
    }
  }
  // The tune.
  const std::vector<MelNote> mel = Melody(s, s.seed * 2654435761u);
  for (const MelNote& n : mel) {
    const int oct = st == 4 ? 0 : 1;
    const float hz = MidiHz(float(Degree(s, n.deg, oct)));
    const double t = eighth * n.step, d = eighth * n.len * 0.92;
    switch (st) {
      case 0:
      case 5: Play(b, t, d, 0.22f, 0.15f, MusicBox, hz * 2.0f); Play(b, t, d, 0.1f, -0.15f, Lead, hz); break;
      case 4: Play(b, t, d, 0.16f, 0.1f, Brass, hz * 2.0f); break;
      case 6: Play(b, t, 0.75, 0.2f, 0.2f, Bell, hz * 2.0f); break;
      default: Play(b, t, d, 0.17f, 0.12f, Lead, hz); break;
    }
  }
  Echo(b, beat * 0.75, 0.35f, st == 5 || st == 0 ? 0.35f : 0.22f);
  (void)r;
  MasterMusic(b);
  return Encode(b, 0.25f);
}

// ---------------------------------------------------------------- effects

struct Fx {
  Buffer b;
  Noise n;
  explicit Fx(double seconds) : b(kFxRate, seconds, false, false) {}
  // A tone whose frequency glides from f0 to f1 (exponentially).
  void Glide(double start, double dur, float f0, float f1, float gain, int harmonics = 1, double decay = 0.0) {
    double ph = 0;
    const size_t s0 = size_t(start * b.rate), count = size_t(dur * b.rate);
    for (size_t i = 0; i < count; ++i) {
      const double u = double(i) / double(count);
      const double f = f0 * std::pow(double(f1) / f0, u);
      ph += f / b.rate;
      float v = 0;
      for (int k = 1; k <= harmonics; k += (harmonics > 1 ? 2 : 1)) v += Sn(ph * k) / float(k);
      const float env = float(std::min(1.0, double(i) / (b.rate * 0.003))) *
                        float(decay > 0 ? std::exp(-double(i) / b.rate * decay) : (1.0 - u));
      b.Put(s0 + i, gain * v * env, 0);
    }
  }
  // Noise through a one-pole low-pass that glides from c0 to c1 (0..1).
  void Hiss(double start, double dur, float c0, float c1, float gain, double attack = 0.005, double decay = 0.0) {
    float y = 0;
    const size_t s0 = size_t(start * b.rate), count = size_t(dur * b.rate);
    for (size_t i = 0; i < count; ++i) {
      const double u = double(i) / double(count);
      const float c = Mix(c0, c1, float(u));
      y += c * (n.Next() - y);
      const float env = float(std::min(1.0, double(i) / (b.rate * attack))) *
                        float(decay > 0 ? std::exp(-double(i) / b.rate * decay) : (1.0 - u));
      b.Put(s0 + i, gain * y * env, 0);
    }
  }
  void Add(double start, double dur, float gain, Instrument inst, float hz = 0) { inst(b, start, dur, gain, 0, hz); }
  static float Mix(float a, float c, float t) { return a + (c - a) * t; }
};

std::vector<uint8_t> MakeEffect(const Sound& s) {
  const std::string f = s.file;
  auto done = [](Fx& fx, float drive = 0) {
    MasterEffect(fx.b, drive);
    return Encode(fx.b, 0.3f);
  };
  if (f == kSeShot.file) {  // short: it plays eight times a second
    Fx fx(0.09);
    fx.Glide(0, 0.08, 1900, 700, 0.5f, 5);
    fx.Hiss(0, 0.03, 0.9f, 0.3f, 0.25f);
    return done(fx);
  }
  if (f == kSeMissile.file) {
    Fx fx(0.4);
    fx.Hiss(0, 0.38, 0.05f, 0.5f, 0.7f, 0.04);
    fx.Glide(0, 0.15, 180, 70, 0.5f, 1, 20);
    return done(fx, 2);
  }
  if (f == kSeLaser.file) {
    Fx fx(0.3);
    fx.Glide(0, 0.28, 2600, 380, 0.45f, 7);
    fx.Glide(0, 0.2, 5200, 4000, 0.12f);
    return done(fx);
  }
  if (f == kSeWinder.file) {
    Fx fx(0.2);
    fx.Glide(0, 0.18, 300, 1100, 0.5f, 3);
    return done(fx);
  }
  if (f == kSeFunnel.file) {
    Fx fx(0.3);
    fx.Add(0, 3.0 / 18, 0.6f, Bell, 2100);
    fx.Add(0.07, 3.0 / 16, 0.5f, Bell, 2800);
    return done(fx);
  }
  if (f == kSeWeapon.file) {
    Fx fx(0.45);
    fx.Add(0, 0.02, 0.8f, Tick, 1500);
    fx.Add(0.06, 0.02, 0.8f, Tick, 2200);
    fx.Add(0.12, 3.0 / 8, 0.5f, Bell, 1320);
    return done(fx);
  }
  if (f == kSeSpeed.file) {  // a spring wound up: four ticks over a rising whirr
    Fx fx(0.3);
    for (int i = 0; i < 4; ++i) fx.Add(0.05 * i, 0.03, 0.7f, Tick, 1400.0f + 350.0f * float(i));
    fx.Glide(0, 0.24, 700, 1500, 0.7f, 3);
    return done(fx);
  }
  if (f == kSeTurn.file) {
    Fx fx(0.35);
    fx.Hiss(0, 0.32, 0.05f, 0.35f, 0.8f, 0.1);
    return done(fx, 2);
  }
  if (f == kSeHit.file) {
    Fx fx(0.15);
    fx.Add(0, 3.0 / 35, 0.6f, Bell, 2300);
    fx.Hiss(0, 0.02, 0.8f, 0.6f, 0.4f);
    return done(fx, 2);
  }
  if (f == kSeExplosion.file) {
    Fx fx(0.7);
    fx.Hiss(0, 0.65, 0.7f, 0.03f, 1.0f, 0.002, 5.0);
    fx.Glide(0, 0.4, 120, 40, 0.8f, 1, 8);
    return done(fx, 2);
  }
  if (f == kSeExplosionBig.file) {
    Fx fx(1.8);
    fx.Hiss(0, 1.75, 0.5f, 0.02f, 1.0f, 0.002, 2.2);
    fx.Glide(0, 1.2, 90, 28, 1.0f, 1, 3);
    for (int i = 0; i < 6; ++i) fx.Hiss(0.15 + 0.18 * i, 0.25, 0.6f, 0.1f, 0.5f, 0.002, 12.0);
    return done(fx, 2);
  }
  if (f == kSePlayerHit.file) {
    Fx fx(0.4);
    fx.Glide(0, 0.35, 260, 70, 0.5f, 7);
    fx.Hiss(0, 0.2, 0.6f, 0.1f, 0.5f);
    return done(fx);
  }
  if (f == kSeExtend.file) {
    Fx fx(1.1);
    const float notes[5] = {72, 76, 79, 84, 88};
    for (int i = 0; i < 5; ++i) fx.Add(0.09 * i, 0.2, 0.5f, MusicBox, MidiHz(notes[i]));
    return done(fx);
  }
  if (f == kSeWarning.file) {
    Fx fx(3.1);
    for (int i = 0; i < 6; ++i) {
      fx.Glide(0.5 * i, 0.24, 440, 452, 0.5f, 7, 0.5);
      fx.Glide(0.5 * i + 0.25, 0.24, 330, 338, 0.5f, 7, 0.5);
    }
    return done(fx);
  }
  if (f == kSeBeamCharge.file) {
    Fx fx(1.0);
    fx.Glide(0, 0.95, 160, 1400, 0.4f, 5);
    fx.Hiss(0, 0.95, 0.05f, 0.6f, 0.3f, 0.8);
    return done(fx);
  }
  if (f == kSeBeam.file) {
    Fx fx(0.7);
    fx.Glide(0, 0.65, 140, 60, 0.6f, 9, 3.0);
    fx.Glide(0, 0.5, 3000, 900, 0.2f, 3);
    fx.Hiss(0, 0.6, 0.4f, 0.1f, 0.4f, 0.005, 4.0);
    return done(fx);
  }
  if (f == kSeFunnelCall.file) {
    Fx fx(1.0);
    fx.Add(0, 3.0 / 4, 0.6f, Bell, 392);
    fx.Add(0.25, 3.0 / 4, 0.6f, Bell, 294);
    return done(fx);
  }
  if (f == kSeFunnelRelease.file) {
    Fx fx(0.4);
    fx.Hiss(0, 0.3, 0.8f, 0.2f, 0.6f, 0.002, 8.0);
    fx.Add(0.02, 0.05, 0.6f, Tick, 900);
    fx.Add(0.1, 3.0 / 14, 0.3f, Bell, 700);
    return done(fx, 2);
  }
  if (f == kSeSabreWindup.file) {
    Fx fx(0.8);
    fx.Glide(0, 0.75, 600, 2400, 0.25f, 9);
    fx.Hiss(0, 0.75, 0.2f, 0.8f, 0.4f, 0.5);
    return done(fx);
  }
  if (f == kSeSabreDash.file) {
    Fx fx(0.6);
    fx.Hiss(0, 0.55, 0.1f, 0.5f, 0.9f, 0.05);
    fx.Glide(0, 0.4, 90, 50, 0.5f, 3);
    return done(fx);
  }
  if (f == kSeBossHit.file) {
    Fx fx(0.2);  // short: every bolt on the core plays it
    fx.Add(0, 3.0 / 28, 0.6f, Bell, 1240);
    fx.Hiss(0, 0.05, 0.5f, 0.2f, 0.4f);
    return done(fx, 2);
  }
  if (f == kSeCursor.file) {
    Fx fx(0.15);
    fx.Add(0, 0.1, 0.6f, MusicBox, MidiHz(88));
    return done(fx);
  }
  if (f == kSeDecide.file) {
    Fx fx(0.6);
    fx.Add(0, 0.1, 0.5f, MusicBox, MidiHz(84));
    fx.Add(0.08, 0.3, 0.5f, MusicBox, MidiHz(91));
    return done(fx);
  }
  if (f == kSeCancel.file) {
    Fx fx(0.5);
    fx.Add(0, 0.1, 0.5f, MusicBox, MidiHz(86));
    fx.Add(0.08, 0.3, 0.5f, MusicBox, MidiHz(79));
    return done(fx);
  }
  if (f == kSePause.file) {
    Fx fx(0.6);
    fx.Add(0, 3.0 / 7, 0.5f, Bell, 880);
    return done(fx);
  }
  if (f == kSeVolume.file) {
    Fx fx(0.25);
    fx.Add(0, 3.0 / 14, 0.6f, Bell, 1320);
    return done(fx);
  }
  return {};
}

}  // namespace

std::vector<uint8_t> BuildSound(const Sound& s) {
  if (!s.music) return MakeEffect(s);
  const std::string f = s.file;
  if (f == kBgmOpening.file) return MakeSong({104, 8, 57, kMinor, {0, 5, 2, 6, 0, 3, 6, 4}, 11, 0});
  if (f == kBgmStage1.file) return MakeSong({124, 8, 62, kMixo, {0, 6, 3, 0, 5, 3, 6, 4}, 21, 1});
  if (f == kBgmStage2.file) return MakeSong({136, 8, 64, kDorian, {0, 6, 5, 6, 0, 3, 5, 4}, 33, 2});
  if (f == kBgmStage3.file) return MakeSong({112, 8, 60, kMinor, {0, 5, 3, 4, 0, 5, 1, 4}, 47, 3});
  if (f == kBgmBoss.file) return MakeSong({148, 8, 54, kMinor, {0, 0, 5, 6, 0, 1, 5, 4}, 59, 4});
  if (f == kBgmEnding.file) return MakeSong({92, 8, 65, kMajor, {0, 4, 5, 3, 0, 4, 3, 4}, 61, 5});
  if (f == kBgmOptions.file) return MakeSong({104, 8, 67, kMajor, {0, 5, 1, 4, 0, 5, 1, 4}, 73, 6});
  return {};
}

}  // namespace tools::art
