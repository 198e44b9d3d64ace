#include "tools/lib/demo_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/files.h"
#include "platform/math.h"
#include "tools/lib/demo_builder.h"
#include "tools/lib/demo_canvas.h"
#include "tools/lib/demo_screens_ending.h"
#include "tools/lib/demo_screens_options.h"
#include "tools/lib/effect_writer.h"
#include "tools/lib/model_writer.h"
#include "tools/lib/ogg_writer.h"
#include "tools/lib/psd_writer.h"
#include "tools/lib/stg_writer.h"
#include "tools/lib/system_images.h"

namespace tools {

namespace {

constexpr float kPi = 3.1415927f;
constexpr uint32_t kBrass = kDemoBrass;
constexpr uint32_t kBrassDark = kDemoBrassDark;
constexpr uint32_t kCream = kDemoCream;

std::vector<uint8_t> MakeLogoPsd() {
  Canvas c(1280, 720);
  c.Gradient(kDemoNight, kDemoDusk);
  c.Cog(190, 290, 46, kBrassDark);
  c.Cog(1090, 290, 46, kBrassDark);
  c.TextCentred(230, "BRASSWREN", 6.0f, kBrass, 0xFF05070E);
  c.Rect(262, 372, 756, 6, kBrass);
  c.TextCentred(420, "a small clockwork shooter", 1.5f, kCream);
  return CanvasPsd("logo", c);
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
  // Mostly transparent: only the words' box is kept, placed where it was.
  return WritePsdLayers(c.w, c.h, {PsdLayerCroppedFromArgb("menu", 0, 0, c.w, c.h, c.px, 1)});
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

// The logo, the opening and the title menu.
void AddFrontEnd(DemoBuilder& b, DemoIds* ids) {
  ids->logoSprite = b.Picture("logo.psd", MakeLogoPsd(), "logo");
  ids->titleSprite = b.Picture("title.psd", MakeTitlePsd(), "menu");
  b.Texture("cursor.psd", MakeCursorPsd());
  for (int i = 0; i < 4; ++i) ids->cursorSprites[i] = b.Sprite("cursor.psd", "cursor" + std::to_string(i + 1));
  ids->cursorSound = b.Sound("cursor.ogg", MakeBlip({15}, 0.06f, 0.35f));
  ids->decideSound = b.Sound("decide.ogg", MakeBlip({12, 19, 24}, 0.07f, 0.35f));
  ids->openingMusic = b.Sound("opening.ogg", MakeOpeningMusic(), 10000, 0, -1);
  const int32_t shipMotion = b.Motion("ship.qmo");
  const int32_t enemyMotion = b.Motion("enemy.qmo");

  // The opening's cast: the ship and its shots fly right, the enemies come
  // from the right, a burst tumbles; a timer ends the scene after 20 s.
  const std::string kMove = "移動", kRotate = "回転ＹＰＲ";
  const int32_t shipFly = b.Chara(DemoChara("ship_fly", kMove, {"ship.qob"}, {{"F000", "0.012"}, {"I011", "0"}}),
                                  {{}, {}, {shipMotion}});
  const int32_t enemyCome = b.Chara(
      DemoChara("enemy_come", kMove, {"enemy.qob"}, {{"F000", "-0.02"}, {"I011", "1"}}), {{}, {}, {enemyMotion}});
  const int32_t shotFly = b.Chara(DemoChara("shot_fly", kMove, {"shot.qob"}, {{"F000", "0.1"}}));
  const int32_t burst = b.Chara(DemoChara("burst", kRotate, {"explosion.qob"}, {{"F001", "2"}, {"F002", "3"}}));
  // The title's words, shown by the sprite command for ten minutes.
  StgCharaW menu = DemoChara("title_menu", "ｽﾌﾟﾗｲﾄ描画_標準", {},
                             {{"I000", std::to_string(ids->titleSprite)}, {"I010", "30"}, {"I011", "36000"}});
  menu.flags[1] = true;
  const int32_t titleMenu = b.Chara(menu, {{}, {ids->titleSprite}, {}});
  // The title's cast turns where it stands.
  const int32_t shipSpin = b.Chara(DemoChara("ship_spin", kRotate, {"ship.qob"}, {{"F001", "0.8"}, {"I011", "0"}}),
                                   {{}, {}, {shipMotion}});
  const int32_t enemySpin = b.Chara(
      DemoChara("enemy_spin", kRotate, {"enemy.qob"}, {{"F001", "-0.5"}, {"I011", "1"}}), {{}, {}, {enemyMotion}});
  const int32_t shotSpin = b.Chara(DemoChara("shot_spin", kRotate, {"shot.qob"}, {{"F000", "1.5"}, {"F001", "1"}}));
  StgCharaW end = DemoChara("opening_end", "シーン終了フラグ", {}, {});
  end.flags[1] = true;
  const int32_t openingEnd = b.Chara(end);
  StgCharaW timer =
      DemoChara("opening_timer", "チップタイマー作成", {}, {{"I000", std::to_string(openingEnd)}, {"I001", "20000"}});
  timer.flags[1] = true;
  const int32_t openingTimer = b.Chara(timer, {{openingEnd}, {}, {}});

  DemoScene& opening = b.Scene("opening", DemoSkip::Opening);
  ids->openingScene = opening.index();
  opening.Actors("fleet")
      .Place(shipFly, DemoPlace(-7.0f, 0.0f, 0.0f, 1.6f, 180.0f))
      .Place(shotFly, DemoPlace(-1.5f, 0.2f, 0.0f, 1.6f, 180.0f))
      .Place(shotFly, DemoPlace(1.5f, 0.2f, 0.0f, 1.6f, 180.0f))
      .Place(enemyCome, DemoPlace(9.0f, 3.0f, 0.0f, 1.4f, 20.0f))
      .Place(enemyCome, DemoPlace(10.0f, -1.0f, 0.0f, 1.4f, 0.0f))
      .Place(enemyCome, DemoPlace(8.0f, -4.5f, 0.0f, 1.4f, -20.0f))
      .Place(burst, DemoPlace(5.0f, 1.0f, 0.0f, 1.3f, 45.0f))
      .Place(openingTimer, DemoPlace(0, 0, 0, 1, 0, 0));
  // The title: the ship and a rival between the name and the menu.
  DemoScene& title = b.Scene("title", DemoSkip::Title);
  ids->titleScene = title.index();
  title.Actors("cast")
      .Place(shipSpin, DemoPlace(-6.0f, -1.2f, 0.0f, 2.2f, 180.0f))
      .Place(shotSpin, DemoPlace(2.0f, -1.1f, 0.0f, 1.8f, 180.0f))
      .Place(enemySpin, DemoPlace(10.0f, 0.2f, 0.0f, 1.6f, 10.0f))
      .Place(enemySpin, DemoPlace(-11.5f, 1.8f, 0.0f, 1.1f, 190.0f));
  title.Actors("menu").Place(titleMenu, DemoPlace(0, 0, 0, 1, 0, 0));

  b.Flow("I000", ids->openingScene);
  b.Flow("I001", ids->titleScene);
  b.Flow("I019", ids->logoSprite);
  b.Flow("I022", ids->cursorSprites[0]);
  b.Flow("I023", ids->cursorSprites[1]);
  b.Flow("I024", ids->cursorSprites[2]);
  b.Flow("I031", ids->cursorSprites[3]);
  b.Flow("I020", ids->decideSound);
  b.Flow("I021", ids->cursorSound);
  b.Flow("I034", ids->openingMusic);
}

}  // namespace

std::vector<uint8_t> MakeMinimalStage() {
  StgWriter w;
  w.Header(8);
  w.Chara({DemoChara("BRASSWREN_INFO", "BRASSWREN(設定)", {}, {})});
  w.End();
  return w.Take();
}

bool BuildDemo(DemoBuilder* b, const DemoOptions& opts, DemoIds* ids, std::string* error) {
  DemoIds local;
  if (!ids) ids = &local;
  std::string fxText = FxModelText();
  std::vector<uint8_t> font = MakeFontPsd();
  if (fxText.empty() || font.empty()) {
    if (error) *error = fxText.empty() ? "cannot read the effect file" : "no font for the debug font sheet";
    return false;
  }
  b->Texture("font.psd", std::move(font));
  b->Texture("fade.psd", MakeFadePsd());
  b->Texture("crossfade.psd", MakeCrossFadePsd());
  b->Texture("capture.psd", MakeCapturePsd());
  b->File(std::string(kDemoSystemDir) + "FxModel.fx", std::vector<uint8_t>(fxText.begin(), fxText.end()));
  for (const std::string& kind : DemoModelKinds()) {
    b->ModelFile(kind + ".qob", WriteModel(MakeDemoModel(kind)));
    b->MotionFile(kind + ".qmo", WriteMotion(MakeDemoMotion(kind, 16)));
  }
  AddFrontEnd(*b, ids);
  AddOptionsScreen(*b);
  AddEndingScreens(*b);
  return b->Check(error);
}

bool MakeDemoFiles(std::vector<ArcFile>* files, std::string* error, const DemoOptions& opts, DemoIds* ids) {
  DemoBuilder b;
  if (!BuildDemo(&b, opts, ids, error)) return false;
  *files = b.Files();
  return true;
}

std::vector<uint8_t> MakeDemoStage(const DemoOptions& opts, DemoIds* ids) {
  DemoBuilder b;
  std::string error;
  if (!BuildDemo(&b, opts, ids, &error)) return {};
  return b.Stage();
}

bool WriteDemo(const std::string& dir, std::string* error, const DemoOptions& opts) {
  std::vector<ArcFile> files;
  if (!MakeDemoFiles(&files, error, opts)) return false;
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
