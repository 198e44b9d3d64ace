#include "tools/lib/demo_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/files.h"
#include "platform/math.h"
#include "tools/lib/demo_glyphs.h"
#include "tools/lib/effect_writer.h"
#include "tools/lib/model_writer.h"
#include "tools/lib/ogg_writer.h"
#include "tools/lib/psd_writer.h"
#include "tools/lib/stg_writer.h"
#include "tools/lib/system_images.h"

namespace tools {

namespace {

constexpr const char* kTexture = "ArcFiles\\STGData\\texture\\";
constexpr const char* kModel = "ArcFiles\\STGData\\model\\";
constexpr const char* kMotion = "ArcFiles\\STGData\\motion\\";
constexpr const char* kSound = "ArcFiles\\STGData\\sound\\";
constexpr const char* kSystem = "ArcFiles\\STGData\\system\\";
constexpr const char* kStage = "ArcFiles\\STGData\\stg\\BrassWren.stg";

constexpr uint32_t kBrass = 0xFFD8A846;
constexpr uint32_t kBrassDark = 0xFF6A4A1C;
constexpr uint32_t kCream = 0xFFF2E6C8;
constexpr float kPi = 3.1415927f;

// ARGB pixels, top row first.
struct Canvas {
  int32_t w, h;
  std::vector<uint32_t> px;
  Canvas(int32_t width, int32_t height, uint32_t fill = 0) : w(width), h(height), px(size_t(width) * height, fill) {}

  void Put(int32_t x, int32_t y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = c;
  }
  void Rect(int32_t x, int32_t y, int32_t rw, int32_t rh, uint32_t c) {
    for (int32_t j = 0; j < rh; ++j)
      for (int32_t i = 0; i < rw; ++i) Put(x + i, y + j, c);
  }
  // One glyph cell (20 x 20 at scale 1) with its top-left at (x, y).
  void Glyph(int32_t x, int32_t y, uint8_t ch, float scale, uint32_t c) {
    if (ch < 32 || ch > 126) return;
    const uint32_t* rows = kDemoGlyphs[ch - 32];
    const int32_t size = int32_t(std::lround(20.0f * scale));
    for (int32_t j = 0; j < size; ++j) {
      int32_t sy = std::min(19, int32_t(float(j) / scale));
      for (int32_t i = 0; i < size; ++i) {
        int32_t sx = std::min(19, int32_t(float(i) / scale));
        if (rows[sy] & (1u << (19 - sx))) Put(x + i, y + j, c);
      }
    }
  }
  static float Advance(float scale) { return 14.0f * scale; }
  static float Width(const std::string& s, float scale) { return Advance(scale) * float(s.size()); }
  // Text whose first glyph starts at x (the glyphs sit 3 units into their cells).
  void Text(float x, int32_t y, const std::string& s, float scale, uint32_t c, uint32_t shadow = 0) {
    float pen = x - 3.0f * scale;
    for (char ch : s) {
      if (shadow) Glyph(int32_t(pen) + 3, y + 3, uint8_t(ch), scale, shadow);
      Glyph(int32_t(pen), y, uint8_t(ch), scale, c);
      pen += Advance(scale);
    }
  }
  void TextCentred(int32_t y, const std::string& s, float scale, uint32_t c, uint32_t shadow = 0) {
    Text((float(w) - Width(s, scale)) * 0.5f, y, s, scale, c, shadow);
  }
};

uint32_t Mix(uint32_t a, uint32_t b, float t) {
  auto ch = [&](int shift) {
    float va = float((a >> shift) & 0xFF), vb = float((b >> shift) & 0xFF);
    return uint32_t(std::lround(va + (vb - va) * t)) << shift;
  };
  return ch(24) | ch(16) | ch(8) | ch(0);
}

std::vector<uint8_t> OneLayer(const std::string& name, const Canvas& c) {
  return WritePsdLayers(c.w, c.h, {PsdLayerFromArgb(name, 0, 0, c.w, c.h, c.px, 1)});
}

// A small cog: a ring with teeth, drawn into c around (cx, cy).
void Cog(Canvas& c, float cx, float cy, float r, uint32_t colour) {
  for (int32_t y = int32_t(cy - r * 1.3f); y <= int32_t(cy + r * 1.3f); ++y) {
    for (int32_t x = int32_t(cx - r * 1.3f); x <= int32_t(cx + r * 1.3f); ++x) {
      float dx = float(x) - cx, dy = float(y) - cy;
      float d = std::sqrt(dx * dx + dy * dy);
      float a = std::atan2(dy, dx);
      bool tooth = std::fmod(a + kPi + 0.2f, kPi / 4.0f) < kPi / 8.0f;
      float outer = tooth ? r * 1.25f : r;
      if (d <= outer && d >= r * 0.45f) c.Put(x, y, colour);
    }
  }
}

std::vector<uint8_t> MakeLogoPsd() {
  Canvas c(1280, 720);
  for (int32_t y = 0; y < c.h; ++y) {
    uint32_t row = Mix(0xFF0C1224, 0xFF1E2A48, float(y) / float(c.h));
    for (int32_t x = 0; x < c.w; ++x) c.px[size_t(y) * c.w + x] = row;
  }
  Cog(c, 190, 290, 46, kBrassDark);
  Cog(c, 1090, 290, 46, kBrassDark);
  c.TextCentred(230, "BRASSWREN", 6.0f, kBrass, 0xFF05070E);
  c.Rect(262, 372, 756, 6, kBrass);
  c.TextCentred(420, "a small clockwork shooter", 1.5f, kCream);
  return OneLayer("logo", c);
}

// The title's words; the cursor (30 x 30) sits at each item's x, the word
// right of it.
constexpr float kItemX[4] = {217, 478, 662, 940};
constexpr int32_t kItemY = 592;

std::vector<uint8_t> MakeTitlePsd() {
  Canvas c(1280, 720);
  c.TextCentred(96, "BRASSWREN", 5.0f, kBrass, 0xC0000000);
  c.TextCentred(214, "- demo -", 1.5f, kCream, 0xC0000000);
  const char* items[4] = {"START", "OPTIONS", "RANKING", "QUIT"};
  for (int i = 0; i < 4; ++i) c.Text(kItemX[i] + 38.0f, kItemY, items[i], 1.5f, kCream, 0xC0000000);
  return OneLayer("menu", c);
}

std::vector<uint8_t> MakeCursorPsd() {
  std::vector<PsdLayerSpec> layers;
  // 1: an arrow pointing right.
  Canvas a(30, 30);
  for (int32_t y = 0; y < 30; ++y) {
    int32_t half = y < 15 ? y : 29 - y;
    for (int32_t x = 0; x <= half * 2 && x < 30; ++x) a.Put(x, y, x > half * 2 - 4 ? kCream : kBrass);
  }
  layers.push_back(PsdLayerFromArgb("cursor1", 0, 0, a.w, a.h, a.px, 1));
  // 2: a diamond.
  Canvas d(20, 20);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x)
      if (std::abs(x - 10) + std::abs(y - 10) <= 9) d.Put(x, y, kBrass);
  layers.push_back(PsdLayerFromArgb("cursor2", 0, 0, d.w, d.h, d.px, 1));
  // 3: a round knob.
  Canvas k(20, 20);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      float dx = float(x) - 9.5f, dy = float(y) - 9.5f;
      float r = std::sqrt(dx * dx + dy * dy);
      if (r <= 9.5f) k.Put(x, y, r < 4.0f ? kCream : kBrass);
    }
  layers.push_back(PsdLayerFromArgb("cursor3", 0, 0, k.w, k.h, k.px, 1));
  // 4: a frame around a grid cell.
  Canvas g(32, 32);
  g.Rect(0, 0, 32, 3, kBrass);
  g.Rect(0, 29, 32, 3, kBrass);
  g.Rect(0, 0, 3, 32, kBrass);
  g.Rect(29, 0, 3, 32, kBrass);
  layers.push_back(PsdLayerFromArgb("cursor4", 0, 0, g.w, g.h, g.px, 1));
  return WritePsdLayers(32, 32, layers);
}

// Audio at 44.1 kHz.
constexpr int kRate = 44100;

float Note(int semitonesFromA4) { return 440.0f * std::pow(2.0f, float(semitonesFromA4) / 12.0f); }

// A plucked, slightly bell-like voice.
float Voice(float freq, float t, float decay) {
  float env = std::exp(-t * decay) * std::min(1.0f, t * 400.0f);
  float s = std::sin(2.0f * kPi * freq * t) + 0.35f * std::sin(4.0f * kPi * freq * t) +
            0.12f * std::sin(6.0f * kPi * freq * t);
  return env * s;
}

std::vector<uint8_t> MakeBlip(const std::vector<int>& notes, float noteSeconds, float amp) {
  const int n = int(float(kRate) * noteSeconds * float(notes.size()) + float(kRate) * 0.05f);
  std::vector<float> pcm(size_t(n), 0.0f);
  for (size_t k = 0; k < notes.size(); ++k) {
    int start = int(float(k) * noteSeconds * float(kRate));
    for (int i = start; i < n; ++i) {
      float t = float(i - start) / float(kRate);
      pcm[size_t(i)] += amp * Voice(Note(notes[k]), t, 18.0f);
    }
  }
  return MakeOggPcm(pcm, 1, kRate, 0.3f);
}

// Eight bars at 112 beats per minute: a bass line, a melody and a ticking
// clock, stereo; it loops cleanly because every note dies out by the end.
std::vector<uint8_t> MakeOpeningMusic() {
  const float beat = 60.0f / 112.0f;
  const int bars = 8, beatsPerBar = 4;
  const int frames = int(float(kRate) * beat * float(bars * beatsPerBar));
  std::vector<float> pcm(size_t(frames) * 2, 0.0f);
  // Chords per bar (bass root, semitones from A4): Am F C G Am F G E.
  const int roots[bars] = {-24, -28, -33, -26, -24, -28, -26, -29};
  // Melody: one note per half beat, -99 for a rest.
  const int melody[bars * 8] = {
      0,  3,  7,  12, 10, 7,  3,  -99, -4, 0, 5,  8,  7,   5,  0,  -99,
      -2, 3,  7,  10, 8,  7,  3,  2,   -2, 2, 5,  10, 9,   7,  5,  -99,
      0,  3,  7,  12, 15, 12, 10, 7,   5,  8, 12, 17, 15,  12, 8,  5,
      2,  5,  10, 14, 12, 10, 7,  5,   -1, 2, 4,  8,  7,   4,  -1, -99,
  };
  auto add = [&](int startFrame, float freq, float amp, float decay, float pan, float seconds) {
    int len = int(float(kRate) * seconds);
    for (int i = 0; i < len && startFrame + i < frames; ++i) {
      float v = amp * Voice(freq, float(i) / float(kRate), decay);
      pcm[size_t(startFrame + i) * 2] += v * (1.0f - pan);
      pcm[size_t(startFrame + i) * 2 + 1] += v * (1.0f + pan);
    }
  };
  for (int bar = 0; bar < bars; ++bar) {
    for (int b = 0; b < beatsPerBar; ++b) {
      int f0 = int(float(kRate) * beat * float(bar * beatsPerBar + b));
      add(f0, Note(roots[bar] + (b % 2 ? 7 : 0)), 0.22f, 3.0f, -0.3f, beat * 0.95f);
      // The clock: a short high tick on every beat.
      add(f0, 3520.0f, b == 0 ? 0.05f : 0.03f, 60.0f, 0.4f, 0.08f);
    }
    for (int h = 0; h < 8; ++h) {
      int note = melody[bar * 8 + h];
      if (note == -99) continue;
      int f0 = int(float(kRate) * beat * (float(bar * beatsPerBar) + float(h) * 0.5f));
      add(f0, Note(note), 0.16f, 4.0f, 0.25f, beat * 1.2f);
    }
  }
  return MakeOggPcm(pcm, 2, kRate, 0.3f);
}

// Scaled, turned about the model's long axis (so its sides catch the
// light), then rolled to its heading and placed.
plat::Matrix Place(float x, float y, float z, float scale, float rollDegrees, float spinDegrees = 35.0f) {
  plat::Matrix s, spin, tilt, r, t, m;
  plat::MatrixScaling(&s, scale, scale, scale);
  plat::MatrixRotationX(&spin, spinDegrees * kPi / 180.0f);
  plat::MatrixRotationY(&tilt, 20.0f * kPi / 180.0f);
  plat::MatrixRotationZ(&r, rollDegrees * kPi / 180.0f);
  plat::MatrixTranslation(&t, x, y, z);
  plat::MatrixMultiply(&m, &s, &spin);
  plat::MatrixMultiply(&m, &m, &tilt);
  plat::MatrixMultiply(&m, &m, &r);
  plat::MatrixMultiply(&m, &m, &t);
  return m;
}

StgCharaW Chara(const std::string& name, const std::string& cls, std::vector<std::string> models,
                std::vector<std::pair<std::string, std::string>> pairs) {
  StgCharaW c;
  c.name = name;
  c.className = cls;
  c.models = std::move(models);
  c.pairs = std::move(pairs);
  c.ints[1] = 60;  // motion frames per second
  return c;
}

std::string Num(int32_t v) { return std::to_string(v); }

}  // namespace

std::vector<uint8_t> MakeMinimalStage() {
  StgWriter w;
  w.Header(8);
  w.Chara({Chara("BRASSWREN_INFO", "BRASSWREN(設定)", {}, {})});
  w.End();
  return w.Take();
}

std::vector<uint8_t> MakeDemoStage() {
  StgWriter w;
  w.Header(8);
  w.Tool(8, {}, {});

  using Ids = DemoIds;
  std::vector<StgCharaW> charas;
  // 0: the game-flow table.
  charas.push_back(Chara("BRASSWREN_INFO", "BRASSWREN(設定)", {},
                         {{"I000", Num(Ids::kOpeningScene)},
                          {"I001", Num(Ids::kTitleScene)},
                          {"I019", Num(Ids::kLogoSprite)},
                          {"I022", Num(Ids::kCursorSprites[0])},
                          {"I023", Num(Ids::kCursorSprites[1])},
                          {"I024", Num(Ids::kCursorSprites[2])},
                          {"I031", Num(Ids::kCursorSprites[3])},
                          {"I020", Num(Ids::kDecideSound)},
                          {"I021", Num(Ids::kCursorSound)},
                          {"I034", Num(Ids::kOpeningMusic)}}));
  // The opening's cast: the ship and its shots fly right, the enemies come
  // from the right, a burst tumbles; a timer ends the scene after 20 s.
  const std::string kMove = "移動", kRotate = "回転ＹＰＲ";
  charas.push_back(Chara("ship_fly", kMove, {"ship.qob"}, {{"F000", "0.012"}, {"I011", "0"}}));     // 1
  charas.push_back(Chara("enemy_come", kMove, {"enemy.qob"}, {{"F000", "-0.02"}, {"I011", "1"}}));  // 2
  charas.push_back(Chara("shot_fly", kMove, {"shot.qob"}, {{"F000", "0.1"}}));                      // 3
  charas.push_back(Chara("burst", kRotate, {"explosion.qob"}, {{"F001", "2"}, {"F002", "3"}}));      // 4
  // 5: the title's words, shown by the sprite command for ten minutes.
  StgCharaW menu = Chara("title_menu", "ｽﾌﾟﾗｲﾄ描画_標準", {},
                         {{"I000", Num(Ids::kTitleSprite)}, {"I010", "30"}, {"I011", "36000"}});
  menu.flags[1] = true;
  charas.push_back(menu);
  // The title's cast turns where it stands.
  charas.push_back(Chara("ship_spin", kRotate, {"ship.qob"}, {{"F001", "0.8"}, {"I011", "0"}}));     // 6
  charas.push_back(Chara("enemy_spin", kRotate, {"enemy.qob"}, {{"F001", "-0.5"}, {"I011", "1"}}));  // 7
  charas.push_back(Chara("shot_spin", kRotate, {"shot.qob"}, {{"F000", "1.5"}, {"F001", "1"}}));     // 8
  StgCharaW timer = Chara("opening_timer", "チップタイマー作成", {}, {{"I000", "10"}, {"I001", "20000"}});
  timer.flags[1] = true;
  charas.push_back(timer);  // 9
  StgCharaW end = Chara("opening_end", "シーン終了フラグ", {}, {});
  end.flags[1] = true;
  charas.push_back(end);  // 10
  w.Chara(charas);

  std::vector<StgSceneW> scenes(2);
  scenes[0].name = "opening";
  scenes[1].name = "title";
  w.Scene(8, scenes, {0, 1});
  w.SceneIds("@CHARAID", {{1, 2, 3, 4, 9, 10}, {5, 6, 7, 8}});
  w.SceneIds("@SPRITEID", {{}, {Ids::kTitleSprite}});
  w.SceneIds("@MOTIONID", {{0, 1}, {0, 1}});

  StgSceneLayersW opening;
  opening.layers.push_back({"fleet",
                            true,
                            {{1, Place(-7.0f, 0.0f, 0.0f, 1.6f, 180.0f)},
                             {3, Place(-1.5f, 0.2f, 0.0f, 1.6f, 180.0f)},
                             {3, Place(1.5f, 0.2f, 0.0f, 1.6f, 180.0f)},
                             {2, Place(9.0f, 3.0f, 0.0f, 1.4f, 20.0f)},
                             {2, Place(10.0f, -1.0f, 0.0f, 1.4f, 0.0f)},
                             {2, Place(8.0f, -4.5f, 0.0f, 1.4f, -20.0f)},
                             {4, Place(5.0f, 1.0f, 0.0f, 1.3f, 45.0f)},
                             {9, Place(0, 0, 0, 1, 0, 0)}}});
  // The title: the ship and a rival between the name and the menu.
  StgSceneLayersW title;
  title.layers.push_back({"cast",
                          true,
                          {{6, Place(-6.0f, -1.2f, 0.0f, 2.2f, 180.0f)},
                           {8, Place(2.0f, -1.1f, 0.0f, 1.8f, 180.0f)},
                           {7, Place(10.0f, 0.2f, 0.0f, 1.6f, 10.0f)},
                           {7, Place(-11.5f, 1.8f, 0.0f, 1.1f, 190.0f)}}});
  title.layers.push_back({"menu", true, {{5, Place(0, 0, 0, 1, 0, 0)}}});
  w.Layer({opening, title});

  w.Motion({"ship.qmo", "enemy.qmo"});
  std::vector<StgSpriteW> sprites(6);
  sprites[size_t(Ids::kLogoSprite)] = {"logo.psd", "logo"};
  sprites[size_t(Ids::kTitleSprite)] = {"title.psd", "menu"};
  for (int i = 0; i < 4; ++i) sprites[size_t(Ids::kCursorSprites[i])] = {"cursor.psd", "cursor" + Num(i + 1)};
  w.Sprite(sprites);

  std::vector<StgSoundW> sounds(3);
  sounds[size_t(Ids::kCursorSound)] = {"cursor.ogg", 10000, -1, 1};
  sounds[size_t(Ids::kDecideSound)] = {"decide.ogg", 10000, -1, 1};
  sounds[size_t(Ids::kOpeningMusic)] = {"opening.ogg", 10000, 0, -1};
  w.Sound(8, sounds);
  w.End();
  return w.Take();
}

bool MakeDemoFiles(std::vector<ArcFile>* files, std::string* error) {
  std::string fxText = FxModelText();
  std::vector<uint8_t> font = MakeFontPsd();
  if (fxText.empty() || font.empty()) {
    if (error) *error = fxText.empty() ? "cannot read the effect file" : "no font for the debug font sheet";
    return false;
  }
  std::vector<uint8_t> fx(fxText.begin(), fxText.end());
  files->clear();
  auto add = [&](std::string name, std::vector<uint8_t> data) {
    ArcFile f;
    f.name = std::move(name);
    f.method = RlePack(data).size() < data.size() ? 'R' : 0;
    f.data = std::move(data);
    files->push_back(std::move(f));
  };
  std::string tex = kTexture;
  add(tex + "font.psd", std::move(font));
  add(tex + "fade.psd", MakeFadePsd());
  add(tex + "crossfade.psd", MakeCrossFadePsd());
  add(tex + "capture.psd", MakeCapturePsd());
  add(tex + "logo.psd", MakeLogoPsd());
  add(tex + "title.psd", MakeTitlePsd());
  add(tex + "cursor.psd", MakeCursorPsd());
  add(std::string(kSystem) + "FxModel.fx", std::move(fx));
  for (const std::string& kind : DemoModelKinds()) {
    add(std::string(kModel) + kind + ".qob", WriteModel(MakeDemoModel(kind)));
    add(std::string(kMotion) + kind + ".qmo", WriteMotion(MakeDemoMotion(kind, 16)));
  }
  add(std::string(kSound) + "cursor.ogg", MakeBlip({15}, 0.06f, 0.35f));
  add(std::string(kSound) + "decide.ogg", MakeBlip({12, 19, 24}, 0.07f, 0.35f));
  add(std::string(kSound) + "opening.ogg", MakeOpeningMusic());
  add(kStage, MakeDemoStage());
  return true;
}

bool WriteDemo(const std::string& dir, std::string* error) {
  std::vector<ArcFile> files;
  if (!MakeDemoFiles(&files, error)) return false;
  std::string arcDir = dir + "/ArcFiles";
  if (!plat::CreateDirectories(arcDir)) {
    if (error) *error = "cannot create " + arcDir;
    return false;
  }
  std::string path = arcDir + "/BrassWren.arc";
  if (!WriteArchiveFile(path, files)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace tools
