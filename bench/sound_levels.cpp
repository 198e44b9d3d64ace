// The demo's sound as a player hears it: the real game under a private
// Xvfb with SDL's disk audio output, driven with xdotool like the
// end-to-end tests, the recorded mix measured per screen and per effect
// family. Needs Xvfb, xdotool and ImageMagick's import (tests/e2e use them).
//
//   bench_sound_levels [--demo DIR] [--keep DIR]
//
//   --demo DIR   play the game folder DIR (holding ArcFiles/) instead of the
//                demo this build writes, e.g. one written by an older make_demo
//   --keep DIR   keep the recordings (raw 44.1 kHz stereo 16-bit) there
//
// Three plays, each a new process with its own recording and a new home:
//   screens  the default volumes: the logo and the opening to their end, the
//            title, OPTIONS, the title again, START and stage 1's first
//            seconds without a key
//   boss     practice of stage 3 played to the boss, then 17.5 s of the fight
//            (before its first form's cycles end) with the shot held and
//            every weapon in turn
//   effects  the music muted in setting.dat: the opening (its bursts), then
//            stage 1 turned round away from the enemies: the shot stream,
//            5-WAY missiles and the laser held in turn, then into the waves
// Per screen: RMS, peak and samples at full scale of the mix. Per effect
// family: every start found in the recording by its own waveform (the files
// of the game folder's archive), the level it was played at, and in the mix
// its loudness (RMS of its loudest 50 ms) and peak; and the held streams'
// RMS and peak. Both also say how far the effect stands over stage 1's music
// in the octave where it stands out most (the music's energy is in its bass,
// so an effect a little under it over the whole spectrum is still heard).
// A play that does not get through names the step it waited for in vain
// (with --keep, its last screenshot stays beside the recordings).
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/archive.h"
#include "game/game_options.h"
#include "game/save_data.h"
#include "platform/files.h"
#include "sound/ogg_stream.h"
#include "tests/support/game_window.h"
#include "tests/support/proc.h"
#include "tools/lib/demo_builder.h"
#include "tools/lib/demo_data.h"
#include "tools/lib/sound_measure.h"

namespace {

using bwtest::GameWindow;
using bwtest::WindowShot;

constexpr int kRate = 44100;
constexpr int kScreenW = 1920, kScreenH = 1080;

// Ctrl-C or a kill ends the running game's process group at once: every
// wait then ends, and the plays, the X server and the folders are cleaned
// up as after a failure.
volatile sig_atomic_t gStopped = 0;
volatile pid_t gGame = -1;
void Stop(int) {
  gStopped = 1;
  if (const pid_t pid = gGame; pid > 0) kill(-pid, SIGKILL);
}

long FileBytes(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? long(st.st_size) : 0;
}

// ---------------------------------------------------------------- screens

using bwtest::DemoBossGauge;
using bwtest::DemoHud;
using bwtest::DemoOptionRow;
using bwtest::DemoPracticeStage;
using bwtest::DemoTitleItem;

// One play: the game in a folder with its own home and recording.
class Play {
 public:
  Play(const bwtest::XServer* x, const std::string& game, const std::string& name, const std::string& keep)
      : x_(x), game_(game), name_(name), keep_(keep),
        audio_((keep.empty() ? home_.path() : keep) + "/" + name + ".raw"), win_(x, &proc_, home_.path()) {
    plat::CreateDirectories(home_.path() + "/Documents");
  }
  ~Play() {
    gGame = -1;
    proc_.Kill();
  }
  const std::string& home() const { return home_.path(); }

  // A step that did not come: the first one is what the play reports.
  bool Fail(const std::string& step) {
    if (failed_.empty()) failed_ = step;
    return false;
  }
  // Where the play stopped: the step, the game's end and log when it ended,
  // the last screenshot when recordings are kept.
  std::string Why() {
    if (gStopped) return "stopped";
    std::string why = failed_.empty() ? "its setup" : failed_;
    if (started_ && !proc_.Running()) {
      why += "; the game had ended, its output:\n" + bwtest::ReadWholeFile(home_.path() + "/game.log");
    } else if (!keep_.empty()) {
      const std::string png = keep_ + "/" + name_ + "_last.png";
      win_.SavePng(png);
      why += " (its last screenshot: " + png + ")";
    }
    return why;
  }

  bool Start() {
    const std::string log = home_.path() + "/game.log";
    if (!proc_.Start({BW_BINARY_DIR "/BrassWren"},
                     {"DISPLAY=" + x_->display(), "HOME=" + home_.path(), "XDG_CONFIG_HOME=" + home_.path() + "/.config",
                      "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio_},
                     game_, log))
      return Fail("starting the game");
    started_ = true;
    gGame = proc_.pid();
    if (gStopped) proc_.Kill();
    if (!win_.Find(60000)) {
      return Fail("the game's window");
    }
    return true;
  }
  bool Running() { return proc_.Running(); }
  GameWindow& win() { return win_; }
  // The recording grows in real time: its length now is the time of a mark.
  long Mark() const { return FileBytes(audio_) / 4; }
  bool WaitFor(const std::function<bool(const WindowShot&)>& pred, int ms = 60000) {
    WindowShot s;
    return win_.WaitFor(pred, &s, ms);
  }
  // A key held across a few frames, shorter than the menus' key repeat.
  void Press(const std::string& key) { win_.Press(key, "0.15"); }
  // Steps a cursor: step(where) names the key that brings it closer, ""
  // once it is there; a dropped or repeated key is corrected by the next look.
  bool StepTo(const std::function<int(const WindowShot&)>& where, const std::function<std::string(int)>& step) {
    for (int tries = 0; tries < 60 && proc_.Running(); ++tries) {
      const WindowShot s = win_.Take();
      if (!s.ok()) continue;
      const std::string key = step(where(s));
      if (key.empty()) return true;
      Press(key);
      bwtest::SleepMs(300);
    }
    return false;
  }
  // A decide, given again while the screen it was given on stays.
  bool Decide(const std::function<bool(const WindowShot&)>& before, const std::function<bool(const WindowShot&)>& after) {
    for (int tries = 0; tries < 4 && proc_.Running(); ++tries) {
      Press("z");
      if (WaitFor(after, 8000)) return true;
      const WindowShot s = win_.Take();
      if (!s.ok() || !before(s)) return WaitFor(after);
    }
    return false;
  }
  // The title, then the cursor to item and a decide; the title falls back
  // to the logo 35 s after it came, so a miss waits for the next one.
  bool Choose(int item, const std::string& what, const std::function<bool(const WindowShot&)>& after) {
    const std::string title = "the title's cursor (to choose " + what + ")";
    std::string why = title;  // the last attempt's miss
    for (int attempt = 0; attempt < 3 && proc_.Running(); ++attempt) {
      if (!WaitFor([](const WindowShot& s) { return DemoTitleItem(s) >= 0; }, 90000)) return Fail(title);
      if (!StepTo(DemoTitleItem, [&](int i) { return i == item || i < 0 ? "" : i > item ? "Left" : "Right"; })) {
        why = "the title's cursor stepped to " + what;
        continue;
      }
      if (Decide([&](const WindowShot& s) { return DemoTitleItem(s) == item; }, after)) return true;
      why = what + " after its decide on the title";
    }
    return Fail(why);
  }
  std::vector<int16_t> Recording() const {
    std::vector<uint8_t> raw;
    plat::ReadWholeFile(audio_, raw);
    std::vector<int16_t> pcm(raw.size() / 2);
    std::memcpy(pcm.data(), raw.data(), pcm.size() * 2);
    return pcm;
  }
  void Quit() {
    for (const char* k : {"space", "z", "Escape"}) win_.Hold(k, false);
    proc_.Kill();
  }

 private:
  const bwtest::XServer* x_;
  std::string game_, name_, keep_, failed_;
  bool started_ = false;
  bwtest::TempFolder home_;
  std::string audio_;
  bwtest::Process proc_;
  GameWindow win_;
};

// ---------------------------------------------------------------- measures

struct Span {
  std::string name;
  long from = 0, to = 0;  // frames of the recording
};

// The stage music alone, per octave (RMS, dBFS): what an effect stands over.
double gMusicOctave[tools::kOctaves];
bool gMusicKnown = false;

// How far a sound stands over the stage music in the octave where it stands
// out most: levels(b) is its level in octave b.
double OverMusic(const std::function<double(int)>& levels) {
  double over = -200;
  for (int b = 0; b < tools::kOctaves; ++b) over = std::max(over, levels(b) - gMusicOctave[b]);
  return over;
}

std::vector<double> Octaves(const std::vector<int16_t>& pcm, const Span& s, bool loudness) {
  const long frames = long(pcm.size() / 2), from = std::min(s.from, frames), to = std::clamp(s.to, from, frames);
  const std::vector<double> left = tools::Channel({pcm.begin() + 2 * from, pcm.begin() + 2 * to}, 2, 0);
  std::vector<double> out;
  for (double hz : tools::kOctaveHz) {
    const tools::SoundLevels l = tools::Measure(tools::Octave(left, hz, kRate), kRate);
    out.push_back(loudness ? l.loudness : l.rms);
  }
  return out;
}

// over: also how far each span stands over the stage music in its octave.
void PrintSpans(const char* title, const std::vector<int16_t>& pcm, const std::vector<Span>& spans, bool over = false) {
  std::printf("\n%-34s %8s %9s %9s %8s%s\n", title, "seconds", "RMS dBFS", "peak dBFS", "clipped",
              over ? "  over music in its octave" : "");
  for (const Span& s : spans) {
    const tools::SoundLevels l = tools::Measure(pcm, 2, size_t(s.from), size_t(s.to), kRate);
    std::printf("%-34s %8.1f %9.1f %9.1f %8ld", s.name.c_str(), double(s.to - s.from) / kRate, l.rms, l.peak,
                l.clipped);
    if (over && gMusicKnown) {
      const std::vector<double> o = Octaves(pcm, s, false);
      std::printf("  %+8.1f dB", OverMusic([&](int b) { return o[size_t(b)]; }));
    }
    std::printf("\n");
  }
}

// ---------------------------------------------------------------- effects by their waveform

struct Template {
  std::string family;
  std::vector<float> pcm;  // mono, 44.1 kHz, full scale 1
  double loudness = 0, peak = 0;
  std::vector<double> octaves;  // loudness per octave
};

// The effect files of the game folder's archive, decoded as the game does.
std::vector<Template> LoadTemplates(const std::string& game, const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<uint8_t> arc;
  std::vector<File_ArcRecord> records;
  std::vector<Template> out;
  if (!plat::ReadWholeFile(game + "/ArcFiles/BrassWren.arc", arc) ||
      !File_ParseArchiveBytes(arc.data(), arc.size(), &records))
    return out;
  for (const auto& [family, file] : files)
    for (const File_ArcRecord& r : records) {
      if (r.name != std::string(tools::kDemoSoundDir) + file) continue;
      std::vector<uint8_t> bytes(arc.begin() + long(r.offset), arc.begin() + long(r.offset + r.size));
      if (r.method == kArcMethodRle) {
        std::unique_ptr<uint8_t[]> data;
        uint32_t size = 0;
        if (!File_DecodeRle(bytes.data(), uint32_t(bytes.size()), &data, &size)) continue;
        bytes.assign(data.get(), data.get() + size);
      }
      OggMemSource src(bytes.data(), uint32_t(bytes.size()));
      OggStream s(&src, 1);
      if (!s.Open() || s.Rate() != kRate || s.Channels() != 1) continue;
      Template t;
      t.family = family;
      char buf[8192];
      for (int n; (n = s.Decode(buf, sizeof buf)) > 0;)
        for (int i = 0; i + 1 < n; i += 2) t.pcm.push_back(float(int16_t(uint8_t(buf[i]) | (uint8_t(buf[i + 1]) << 8))) / 32768.0f);
      const std::vector<double> x(t.pcm.begin(), t.pcm.end());
      const tools::SoundLevels l = tools::Measure(x, kRate);
      t.loudness = l.loudness;
      t.peak = l.peak;
      for (double hz : tools::kOctaveHz) t.octaves.push_back(tools::Measure(tools::Octave(x, hz, kRate), kRate).loudness);
      out.push_back(std::move(t));
    }
  return out;
}

// Starts of sounds in a span: the energy of 1.5 ms steps rising well over
// that of the 25 ms before. Each start is matched against the first 40 ms of
// every template at lags around it; the best match, when close, names the
// family, and its least-squares gain is the level the sound was played at.
struct Found {
  std::vector<double> gains;  // dB
  const Template* sound = nullptr;
};

std::map<std::string, Found> FindEffects(const std::vector<int16_t>& pcm, long from, long to,
                                         const std::vector<Template>& templates) {
  std::vector<float> x;  // the left channel: effects play in the centre
  for (long i = std::max(0L, from); i < std::min(to, long(pcm.size() / 2)); ++i) x.push_back(pcm[size_t(i) * 2] / 32768.0f);
  const size_t hop = 64, window = size_t(kRate * 0.04);
  std::vector<double> e(x.size() / hop);
  for (size_t k = 0; k < e.size(); ++k)
    for (size_t j = 0; j < hop; ++j) e[k] += double(x[k * hop + j]) * x[k * hop + j];
  std::map<std::string, Found> found;
  size_t last = 0;
  for (size_t k = 17; k < e.size(); ++k) {
    double before = 0;
    for (size_t j = k - 17; j < k - 1; ++j) before += e[j];
    before /= 16;
    if (e[k] < 8 * before + hop * 1e-9 || k < last + 14) continue;
    last = k;
    double bestC = 0, bestGain = 0;
    const Template* best = nullptr;
    for (const Template& t : templates) {
      const size_t w = std::min(window, t.pcm.size());
      double ss = 0;
      for (size_t j = 0; j < w; ++j) ss += double(t.pcm[j]) * t.pcm[j];
      for (long lag = -256; lag <= 128; ++lag) {
        const long at = long(k * hop) + lag;
        if (at < 0 || size_t(at) + w > x.size()) continue;
        double xs = 0, xx = 0;
        for (size_t j = 0; j < w; ++j) {
          xs += double(x[size_t(at) + j]) * t.pcm[j];
          xx += double(x[size_t(at) + j]) * x[size_t(at) + j];
        }
        const double c = xs / std::sqrt(std::max(1e-30, xx * ss));
        if (c > bestC) bestC = c, bestGain = xs / ss, best = &t;
      }
    }
    if (!best || bestC < 0.7) continue;
    Found& f = found[best->family];
    f.sound = best;
    f.gains.push_back(tools::Dbfs(bestGain));
  }
  return found;
}

void PrintEffects(const std::map<std::string, Found>& found, const std::vector<std::string>& order) {
  std::printf("\n%-26s %6s %10s %13s %10s  %s\n", "effect (music muted)", "starts", "played dB", "loudness dBFS",
              "peak dBFS", gMusicKnown ? "over music in its octave" : "");
  for (const std::string& name : order) {
    auto it = found.find(name);
    if (it == found.end()) {
      std::printf("%-26s %6d\n", name.c_str(), 0);
      continue;
    }
    std::vector<double> g = it->second.gains;
    std::nth_element(g.begin(), g.begin() + long(g.size() / 2), g.end());
    const double level = g[g.size() / 2];  // the median start
    const Template& t = *it->second.sound;
    std::printf("%-26s %6zu %10.1f %13.1f %10.1f", name.c_str(), it->second.gains.size(), level, t.loudness + level,
                t.peak + level);
    if (gMusicKnown) std::printf("  %+8.1f dB", OverMusic([&](int b) { return t.octaves[size_t(b)] + level; }));
    std::printf("\n");
  }
}

// ---------------------------------------------------------------- the plays

// Holds a key for a while; the span it covers, from `settle` seconds in.
Span HoldFor(Play& p, const std::string& name, const std::string& key, double seconds, double settle = 0.3) {
  p.win().Hold(key, true);
  bwtest::SleepMs(int(settle * 1000));
  Span s{name, p.Mark(), 0};
  bwtest::SleepMs(int((seconds - settle) * 1000));
  s.to = p.Mark();
  p.win().Hold(key, false);
  bwtest::SleepMs(500);
  return s;
}
Span Listen(Play& p, const std::string& name, double seconds) {
  Span s{name, p.Mark(), 0};
  bwtest::SleepMs(int(seconds * 1000));
  s.to = p.Mark();
  return s;
}

bool Screens(Play& p) {
  std::vector<Span> spans;
  const long start = p.Mark();
  if (!p.WaitFor([](const WindowShot& s) { return DemoTitleItem(s) == 0; }, 90000))
    return p.Fail("the title's cursor on START after the logo and the opening");
  spans.push_back({"logo and opening", start, p.Mark()});
  spans.push_back(Listen(p, "title", 8));
  if (!p.Choose(1, "OPTIONS", [](const WindowShot& s) { return DemoOptionRow(s) == options::kRowDifficulty; }))
    return false;
  bwtest::SleepMs(1500);  // the decide's sound has rung out
  spans.push_back(Listen(p, "options", 8));
  if (!p.StepTo(DemoOptionRow, [](int r) { return r == options::kRowExit ? "" : "Up"; }))
    return p.Fail("the options' row cursor stepped to EXIT");
  if (!p.Decide([](const WindowShot& s) { return DemoOptionRow(s) == options::kRowExit; },
                [](const WindowShot& s) { return DemoTitleItem(s) >= 0; }))
    return p.Fail("the title after EXIT's decide in the options");
  bwtest::SleepMs(1500);
  spans.push_back(Listen(p, "title again, after OPTIONS", 8));
  if (!p.Choose(0, "START (stage 1's HUD)", DemoHud)) return false;
  bwtest::SleepMs(1000);
  spans.push_back(Listen(p, "stage 1, no key", 6));
  const std::vector<int16_t> pcm = p.Recording();
  const std::vector<double> music = Octaves(pcm, spans.back(), false);
  std::copy(music.begin(), music.end(), gMusicOctave);
  gMusicKnown = true;
  PrintSpans("screens (default volumes)", pcm, spans);
  return true;
}

bool Boss(Play& p) {
  if (!p.Choose(1, "OPTIONS", [](const WindowShot& s) { return DemoOptionRow(s) == options::kRowDifficulty; }))
    return false;
  if (!p.StepTo(DemoOptionRow, [](int r) { return r == options::kRowPractice ? "" : "Up"; }))
    return p.Fail("the options' row cursor stepped to PRACTICE");
  if (!p.StepTo(DemoPracticeStage, [](int i) { return i == 2 ? "" : "Right"; }))
    return p.Fail("the practice cursor stepped to STAGE 3");
  if (!p.Decide([](const WindowShot& s) { return DemoPracticeStage(s) == 2; }, DemoHud))
    return p.Fail("stage 3's HUD after the practice's decide");
  // The waves: the shot held, the ship swept up and down; a lost game's
  // continue screen is decided (CONTINUE) until the boss's gauge shows.
  GameWindow& w = p.win();
  w.Hold("z", true);
  bool up = true, seen = false;
  const long long deadline = bwtest::NowMs() + 180000;
  long stageFrom = p.Mark();
  while (!seen && bwtest::NowMs() < deadline && p.Running()) {
    const WindowShot s = w.Take();
    if (!s.ok()) continue;
    if (!DemoHud(s)) {
      w.Hold("z", false);
      p.Press("z");
      w.Hold("z", true);
      continue;
    }
    seen = DemoBossGauge(s);
    w.Press(up ? "Up" : "Down", "0.35");
    up = !up;
  }
  if (!seen) return p.Fail("the boss's gauge in stage 3");
  std::vector<Span> spans{{"stage 3 waves, shot held", stageFrom, p.Mark()}};
  // The fight: the weapon held with the shot, the next one every 3.5 s,
  // all five before the boss can escape (about 20 s after its gauge shows).
  // The changes keep to the fight's clock: on a busy machine each xdotool
  // run takes longer, and 3.5 s after the last change would drift past it.
  w.Hold("x", true);
  Span fight{"boss fight, every weapon", p.Mark(), 0};
  const long long fightFrom = bwtest::NowMs();
  for (int i = 0; i < 5 && p.Running(); ++i) {
    const long long until = fightFrom + 3500LL * (i + 1);
    while (bwtest::NowMs() + 600 < until && p.Running()) {
      w.Press(up ? "Up" : "Down", "0.3");
      up = !up;
      bwtest::SleepMs(200);
    }
    bwtest::SleepMs(int(std::max(0LL, until - bwtest::NowMs())));
    if (i < 4) w.Press("c", "0.1");
  }
  fight.to = p.Mark();
  spans.push_back(fight);
  w.Hold("x", false);
  w.Hold("z", false);
  const std::vector<int16_t> pcm = p.Recording();
  // The loudest second of the fight.
  Span loudest{"boss fight, its loudest second", fight.from, fight.from + kRate};
  double most = -200;
  for (long at = fight.from; at + kRate <= fight.to; at += kRate / 10)
    if (const double r = tools::Measure(pcm, 2, size_t(at), size_t(at + kRate), kRate).rms; r > most)
      most = r, loudest.from = at, loudest.to = at + kRate;
  spans.push_back(loudest);
  PrintSpans("boss (default volumes)", pcm, spans);
  return true;
}

bool Effects(Play& p, const std::string& game) {
  std::vector<Span> spans;
  const long start = p.Mark();
  if (!p.WaitFor([](const WindowShot& s) { return DemoTitleItem(s) == 0; }, 90000))
    return p.Fail("the title's cursor on START after the logo and the opening");
  const Span opening{"opening (music muted)", start, p.Mark()};
  if (!p.Choose(0, "START (stage 1's HUD)", DemoHud)) return false;
  GameWindow& w = p.win();
  w.Press("a", "0.1");  // face left, away from the waves
  bwtest::SleepMs(800);
  spans.push_back(HoldFor(p, "shot stream held", "z", 3));
  spans.push_back(HoldFor(p, "5-WAY held", "x", 3));
  w.Press("c", "0.1");
  bwtest::SleepMs(400);
  w.Press("c", "0.1");
  bwtest::SleepMs(800);
  spans.push_back(HoldFor(p, "LASER held", "x", 3));
  w.Press("a", "0.1");  // and into the waves
  bwtest::SleepMs(600);
  w.Hold("z", true);
  Span fight{"waves, shot held", p.Mark(), 0};
  bool up = true;
  for (const long long until = bwtest::NowMs() + 25000; bwtest::NowMs() < until && p.Running();) {
    w.Press(up ? "Up" : "Down", "0.35");
    up = !up;
    bwtest::SleepMs(150);
  }
  fight.to = p.Mark();
  w.Hold("z", false);
  spans.push_back(fight);
  const std::vector<int16_t> pcm = p.Recording();
  PrintSpans("effects (music muted)", pcm, spans, true);

  const std::vector<std::pair<std::string, std::string>> files = {
      {"shot", "se_shot.ogg"},           {"5-WAY missile", "se_missile.ogg"},
      {"laser", "se_laser.ogg"},         {"hit", "se_hit.ogg"},
      {"explosion", "se_explosion.ogg"}, {"ship hit", "se_player_hit.ogg"},
      {"ship lost", "se_explosion_big.ogg"}};
  const std::vector<Template> templates = LoadTemplates(game, files);
  if (templates.empty()) return p.Fail("the effect files in " + game + "/ArcFiles/BrassWren.arc");
  std::map<std::string, Found> all = FindEffects(pcm, opening.from, opening.to, templates);
  for (const Span& s : spans)
    for (auto& [name, f] : FindEffects(pcm, s.from, s.to, templates)) {
      Found& into = all[name];
      into.sound = f.sound;
      into.gains.insert(into.gains.end(), f.gains.begin(), f.gains.end());
    }
  std::vector<std::string> order;
  for (const auto& f : files) order.push_back(f.first);
  PrintEffects(all, order);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string demo, keep;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--demo" && i + 1 < argc) {
      demo = argv[++i];
    } else if (a == "--keep" && i + 1 < argc) {
      keep = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--demo DIR] [--keep DIR]\n", argv[0]);
      return 2;
    }
  }
  struct sigaction stop {};
  stop.sa_handler = Stop;
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  bwtest::TempFolder written;
  if (demo.empty()) {
    std::string error;
    if (!tools::WriteDemo(written.path(), &error)) {
      std::fprintf(stderr, "cannot write the demo: %s\n", error.c_str());
      return 1;
    }
    demo = written.path();
  }
  if (!keep.empty()) plat::CreateDirectories(keep);
  bwtest::XServer x;
  if (!x.Start(kScreenW, kScreenH)) {
    std::fprintf(stderr, "cannot start Xvfb\n");
    return 1;
  }
  std::printf("game folder %s\n", demo.c_str());
  int failed = 0;
  if (!gStopped) {
    Play p(&x, demo, "screens", keep);
    if (!p.Start() || !Screens(p))
      ++failed, std::fprintf(stderr, "the screens play did not get through: %s\n", p.Why().c_str());
  }
  if (!gStopped) {
    Play p(&x, demo, "boss", keep);
    if (!p.Start() || !Boss(p))
      ++failed, std::fprintf(stderr, "the boss play did not get through: %s\n", p.Why().c_str());
  }
  if (!gStopped) {
    Play p(&x, demo, "effects", keep);
    SettingData d;
    InitSettingData(&d);
    d.bgmVolume = 0;
    const bool saved = bwtest::InHome(p.home(), [&] { return SaveSettingData(d); });
    if (!saved) p.Fail("setting.dat with the music muted");
    if (!saved || !p.Start() || !Effects(p, demo))
      ++failed, std::fprintf(stderr, "the effects play did not get through: %s\n", p.Why().c_str());
  }
  return gStopped ? 130 : failed ? 1 : 0;
}
