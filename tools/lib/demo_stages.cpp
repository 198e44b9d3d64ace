#include "tools/lib/demo_stages.h"

#include <algorithm>
#include <cmath>

#include "tools/lib/demo_art.h"
#include "tools/lib/demo_screens.h"

namespace tools {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kSecondsToWorld = 60.0f * kDemoScrollStep;  // world units the view travels in a second

// A deterministic sequence for scattering scenery.
struct Scatter {
  uint32_t s;
  float Next() {
    s = s * 1664525u + 1013904223u;
    return float(s >> 8) / float(1u << 24);
  }
  float Range(float a, float b) { return a + (b - a) * Next(); }
};

plat::Matrix PitchedAt(float x, float y, float z, float pitchDegrees) {
  plat::Matrix r, t, m;
  plat::MatrixRotationX(&r, pitchDegrees * kPi / 180.0f);
  plat::MatrixTranslation(&t, x, y, z);
  plat::MatrixMultiply(&m, &r, &t);
  return m;
}

// The backdrop layers over a stage's sky, back to front.
constexpr const char* kStageBackdrop[] = {"stars", "far clouds", "clouds", "gears", "near clouds"};

// One scrolling stage: waves placed along the path by the time they start,
// and the scenery the view passes.
class StagePath {
 public:
  StagePath(DemoBuilder& b, const DemoCast& k, DemoScene& scene, bool test)
      : b_(b), k_(k), scene_(scene), waves_(scene.Actors("waves")), test_(test) {}

  // The world x at which a chip of radius 0 comes into view t seconds after
  // the scroll starts.
  static float X(float t) { return kDemoViewEdge + kSecondsToWorld * t + 0.01f; }

  // Charas appearing at screen positions (x right of the centre, y up) t
  // seconds into the stage.
  void At(float t, const std::vector<DemoSpawn>& spawns) {
    for (size_t i = 0; i < spawns.size(); i += 5) {
      std::vector<DemoSpawn> group;
      for (size_t j = i; j < spawns.size() && j < i + 5; ++j)
        group.push_back({spawns[j].chara, spawns[j].x - kDemoViewEdge, spawns[j].y});
      waves_.Place(DemoGroup(b_, group), DemoAt(X(t), 0.0f));
    }
  }
  // A series of a chara at a screen position: every interval frames, count times.
  DemoSpawn Series(int32_t chara, float x, float y, int32_t interval, int32_t count) {
    return {DemoSeries(b_, chara, interval, count), x, y};
  }
  // A series that keeps the placed matrix (for models seen from above):
  // it appears at the right edge of the culling area.
  void SeriesPitched(float t, int32_t chara, float y, int32_t interval, int32_t count, float pitch) {
    waves_.Place(DemoSeries(b_, chara, interval, count), PitchedAt(X(t), y, 0.0f, pitch));
  }

  // Clouds and gears along the path of `seconds`, scattered by seed.
  void Scenery(float seconds, uint32_t seed, float cloudEvery, float gearEvery) {
    Scatter r{seed};
    DemoLayer& sky = Backdrop("sky");
    sky.Place(k_.sky, DemoAt(0, 0, -40.0f, 1.0f));
    DemoLayer& stars = Backdrop("stars");
    stars.Place(k_.stars, DemoAt(0, 1.5f, -34.0f, 1.0f));
    const float length = kSecondsToWorld * seconds + 40.0f;
    DemoLayer& far = Backdrop("far clouds");
    for (float x = 8.0f; x < length; x += cloudEvery * r.Range(1.4f, 2.2f))
      far.Place(k_.cloudFar, DemoAt(x + 26.0f, r.Range(-6.5f, 6.5f), r.Range(-30.0f, -24.0f), r.Range(0.6f, 0.9f)));
    DemoLayer& clouds = Backdrop("clouds");
    for (float x = -12.0f; x < length; x += cloudEvery * r.Range(0.7f, 1.3f)) {
      const bool high = r.Next() < 0.5f;
      clouds.Place(k_.cloud, DemoAt(x, high ? r.Range(4.0f, 8.5f) : r.Range(-8.5f, -4.0f), r.Range(-14.0f, -9.0f),
                                    r.Range(0.8f, 1.4f)));
    }
    DemoLayer& gears = Backdrop("gears");
    for (float x = 10.0f; x < length; x += gearEvery * r.Range(0.8f, 1.2f)) {
      const float y = r.Next() < 0.5f ? r.Range(6.0f, 8.5f) : r.Range(-8.5f, -6.0f);
      gears.Place(k_.gearBig, DemoAt(x, y, -20.0f, r.Range(0.9f, 1.3f)));
      gears.Place(k_.gearSmall, DemoAt(x + 4.6f, y + (y > 0 ? -2.4f : 2.4f), -19.5f, 1.0f));
    }
    // Now and then a loose cog tumbles by in the distance.
    for (float x = 30.0f; x < length; x += gearEvery * r.Range(1.5f, 2.5f))
      gears.Place(k_.gearDrift, DemoAt(x, r.Range(-4.0f, 4.0f), -26.0f, r.Range(0.4f, 0.7f)));
    DemoLayer& near = Backdrop("near clouds");
    for (float x = 30.0f; x < length; x += cloudEvery * r.Range(3.0f, 4.0f))
      near.Place(k_.cloudNear, DemoAt(x, r.Next() < 0.5f ? -8.0f : 8.0f, -6.0f, r.Range(1.2f, 1.6f)));
  }

  DemoLayer& waves() { return waves_; }

 private:
  // A backdrop layer BeginStage made.
  DemoLayer& Backdrop(const std::string& name) {
    DemoLayer* layer = scene_.Find(name);
    return layer ? *layer : scene_.Scenery(name);
  }

  DemoBuilder& b_;
  const DemoCast& k_;
  DemoScene& scene_;
  DemoLayer& waves_;
  [[maybe_unused]] bool test_;
};

struct Wave {
  float t;
  std::vector<DemoSpawn> spawns;
};

// What every stage begins with: the scroll, the ship, the HUD, its music,
// its title and a moment of protection.
DemoScene& BeginStage(DemoBuilder& b, const DemoCast& k, int stage, DemoSkip skip) {
  // The help card, long enough to read whatever the frame rate (the
  // command counts its frames by the speed factor).
  const int32_t cardSprite = b.Sprite("card" + DemoNum(int32_t(stage)) + ".psd", "card");
  StgCharaW cardW = DemoChara("card" + DemoNum(int32_t(stage)), cls::kSprite, {},
                              {{"I000", DemoNum(cardSprite)},
                               {"I010", "30"},
                               {"I011", DemoNum(int32_t(std::lround(kCardSeconds * 60.0f)))}});
  cardW.flags[1] = true;
  const int32_t card = b.Chara(cardW, {{}, {cardSprite}, {}});
  DemoScene& s = b.Scene("stage" + DemoNum(int32_t(stage)), skip);
  // The scenery's layers, back to front, before the ship's: the sky is the
  // first thing drawn each frame and nothing blends over a backdrop not yet
  // drawn; the simpler backdrop may leave the others out, never the sky.
  // StagePath::Scenery fills them.
  s.KeptBackdrop("sky");
  for (const char* name : kStageBackdrop) s.Backdrop(name);
  s.Actors("ship")
      .Place(DemoDelay(b, card, kStageWordsDelay), DemoAt(0, 0))
      .Place(k.scrollGo, DemoAt(0, 0))
      .Place(k.player, DemoAt(-9.0f, 0.0f))
      .Place(k.noDeathStart, DemoAt(0, 0))
      .Place(k.hudPanel, DemoAt(0, 0))
      .Place(k.stageMusic[stage - 1], DemoAt(0, 0))
      .Place(DemoDelay(b, k.stageCaption[stage - 1], kStageWordsDelay), DemoAt(0, 0));
  return s;
}

// The end of a stage without a boss: the clear caption, the music fading,
// and the scene's end a few seconds later.
void EndStage(DemoBuilder& b, const DemoCast& k, StagePath& path, float t) {
  path.At(t, {{k.clearCaption, 0, 0}, {k.musicFade, 0, 0}, {DemoDelay(b, k.sceneEnd, k.test ? 150 : 300), 0, 0}});
}

void PlaceWaves(StagePath& path, const std::vector<Wave>& waves, bool test, float testCut) {
  for (const Wave& w : waves)
    if (!test || w.t <= testCut) path.At(w.t, w.spawns);
}

int32_t AddBoss(DemoBuilder& b, const DemoCast& k, bool test) {
  using namespace art;
  const DemoSounds& s = k.snd;
  auto mo = [&](const Motion& m) { return b.Motion(m.file); };
  auto list = [&](std::initializer_list<const Motion*> ms) {
    std::string out;
    for (const Motion* m : ms) out += (out.empty() ? "" : ",") + DemoNum(mo(*m));
    return out;
  };
  std::vector<int32_t> motions;
  for (const Motion* m :
       {&kBossNeutral, &kBossFwdStart, &kBossFwdLoop, &kBossFwdStop, &kBossBackStart, &kBossBackLoop, &kBossBackStop,
        &kBossBeamBefore, &kBossBeamAfter, &kBossBeamClose, &kBossFunnelStart, &kBossFunnelLoop, &kBossFunnelClose,
        &kBossSabreWindup, &kBossSabreDashStart, &kBossSabreDash, &kBossSabreStrike, &kBossSabreTurn,
        &kBossForm2Wait})
    motions.push_back(mo(*m));

  auto body = [&](int32_t c, int32_t attr, int32_t hp, int32_t attack, int32_t score) {
    StgCharaW& w = b.CharaAt(c);
    w.ints[0] = attr;
    w.ints[2] = hp;
    w.ints[3] = attack;
    w.ints[4] = score;
    w.flags[3] = true;
  };
  // The beam: it starts at the boss's centre and keeps the boss's heading.
  StgCharaW beamW = DemoChara("boss_beam", cls::kShot[0], {kBeam.file},
                              {{"F000", "0.32"}, {"F001", "999"}, {"I011", DemoNum(mo(kBeamPulse))}});
  beamW.flags[4] = true;
  const int32_t beam = b.Chara(beamW, {{}, {}, {mo(kBeamPulse)}});
  body(beam, kAttrEnemyShot, 0, 2, 0);
  const int32_t needle = b.FindChara("needle");
  const int32_t aim3 = b.FindChara("aim3");
  auto funnel = [&](const std::string& name, const Model& model, const Motion& spin, int32_t shot, int32_t wait,
                    int32_t hp) {
    StgCharaW w = DemoChara(name, cls::kBossFunnel, {model.file},
                            {{"F004", "0.45"},
                             {"I001", DemoNum(kAttrPlayer)},
                             {"I002", DemoNum(shot)},
                             {"I003", DemoNum(wait)},
                             {"I015", DemoNum(k.boomSmall)},
                             {"I012", DemoNum(s.hit)},
                             {"I013", DemoNum(s.explosion)},
                             {"I011", DemoNum(mo(spin))}});
    w.flags[10] = true;
    const int32_t c = b.Chara(w, {{shot, k.boomSmall}, {}, {mo(spin)}});
    body(c, kAttrEnemy, test ? 1 : hp, 1, 2400);
    return c;
  };
  const int32_t funnel1 = funnel("boss_funnel", kBossFunnel, kBossFunnelSpin, needle, 56, 4);
  const int32_t funnel2 = funnel("boss_funnel2", kBossFunnel2, kBossFunnel2Spin, aim3, 44, 5);

  const DemoHudSprites& h = k.hud;
  StgCharaW gauge = DemoChara("boss_gauge", cls::kBossGauge, {},
                              {{"I000", DemoNum(h.bossFrame)}, {"I001", DemoNum(h.bossGauge0)}, {"I002", DemoNum(h.bossGauge1)}});
  gauge.flags[1] = true;
  const int32_t gaugeChara = b.Chara(gauge, {{}, {h.bossFrame, h.bossGauge0, h.bossGauge1}, {}});
  // Its name, and where to hit it, as it comes in.
  const int32_t nameSprite =
      b.Picture("boss_name.psd", MakeCaptionPsd("name", "LEVIATHAN", "only its glowing core can be hurt"), "name");
  StgCharaW name = DemoChara("boss_name", cls::kSprite, {},
                             {{"I000", DemoNum(nameSprite)}, {"I010", "30"}, {"I011", "300"}});
  name.flags[1] = true;
  const int32_t nameChara = b.Chara(name, {{}, {nameSprite}, {}});
  const int32_t escapedSprite =
      b.Picture("boss_escaped.psd", MakeCaptionPsd("escaped", "IT GOT AWAY", "the Leviathan flees into the night"), "escaped");
  StgCharaW escaped = DemoChara("boss_escaped", cls::kSprite, {},
                                {{"I000", DemoNum(escapedSprite)}, {"I010", "30"}, {"I011", "150"}});
  escaped.flags[1] = true;
  const int32_t escapedChara = b.Chara(escaped, {{}, {escapedSprite}, {}});

  // Its end: destroyed in a chain of bursts, or gone off the right edge;
  // either way the stage ends a few seconds later.
  const int32_t destroyed = DemoGroup(b, {{k.boomBig, 0, 0},
                                          {DemoDelay(b, k.boomBig, 20), -3.0f, 1.6f},
                                          {DemoDelay(b, k.boomBig, 40), 2.6f, -1.4f},
                                          {DemoDelay(b, k.clearCaption, 70), 0, 0},
                                          {DemoDelay(b, k.sceneEnd, test ? 200 : 380), 0, 0}});
  const int32_t escape = DemoGroup(b, {{k.puff, 0, 0},
                                       {k.bossMusicStop, 0, 0},
                                       {escapedChara, 0, 0},
                                       {DemoDelay(b, k.sceneEnd, test ? 200 : 330), 0, 0}});

  // The real fight on Normal: the forms' cycles last about 20 s and 40 s.
  // Fire that stays on the core beats both well inside them, whether it is
  // aimed or comes from the ship's starting height (the core's while the
  // boss holds its place); fire from wherever dodging takes the ship does
  // not beat the first form in time.
  StgCharaW w = DemoChara("leviathan", cls::kBoss, {kBoss.file}, {});
  w.pairs = {{"I022", DemoNum(gaugeChara)},
             {"I023", DemoNum(nameChara)},
             {"I012", test ? "12" : "200"},
             {"I008", test ? "1" : "2"},
             {"I009", test ? "1" : "2"},
             {"F000", test ? "0.6" : "0.25"},
             {"I000", test ? "20" : "60"},
             {"I001", test ? "20" : "70"},
             {"I002", DemoNum(funnel1)},
             {"I003", test ? "0" : "4"},
             {"I004", "50"},
             {"F001", "-1.5"},
             {"F002", "2.4"},
             {"F003", "1.7"},
             {"F004", "2.4"},
             {"F005", "-1"},
             {"F006", "10"},
             {"F007", "5"},
             {"F008", "-5"},
             {"F009", "0.22"},
             {"F010", "14"},
             {"F011", "1.5"},
             {"I005", test ? "1" : "3"},
             {"I006", DemoNum(beam)},
             {"I007", test ? "1" : "3"},
             {"I015", test ? "12" : "240"},
             {"I010", test ? "1" : "4"},
             {"I011", test ? "1" : "2"},
             {"I027", test ? "20" : "90"},
             {"I016", DemoNum(funnel2)},
             {"I017", test ? "0" : "4"},
             {"I018", "40"},
             {"F017", "0.24"},
             {"I019", test ? "1" : "3"},
             {"F018", "0.55"},
             {"F019", "0.25"},
             {"F016", "0.12"},
             {"I026", DemoNum(escape)},
             {"I021", DemoNum(destroyed)},
             {"I025", DemoNum(k.bossMusicStop)},
             {"A000", list({&kBossNeutral})},
             {"A001", list({&kBossFwdStart, &kBossFwdLoop, &kBossFwdStop})},
             {"A002", list({&kBossBackStart, &kBossBackLoop, &kBossBackStop})},
             {"A003", list({&kBossBeamBefore, &kBossBeamAfter, &kBossBeamClose})},
             {"A004", list({&kBossFunnelStart, &kBossFunnelLoop, &kBossFunnelClose})},
             {"A005", list({&kBossSabreWindup, &kBossSabreDashStart, &kBossSabreDash, &kBossSabreStrike, &kBossSabreTurn})},
             {"I028", DemoNum(mo(kBossForm2Wait))},
             {"I032", DemoNum(s.beamCharge)},
             {"I033", DemoNum(s.beam)},
             {"I034", DemoNum(s.funnelCall)},
             {"I040", DemoNum(s.funnelCall)},
             {"I035", DemoNum(s.funnelRelease)},
             {"I041", DemoNum(s.funnelRelease)},
             {"I036", DemoNum(s.sabreWindup)},
             {"I037", DemoNum(s.sabreDash)},
             {"I038", DemoNum(s.bossHit)},
             {"I039", DemoNum(s.explosionBig)}};
  const int32_t boss =
      b.Chara(w, {{gaugeChara, nameChara, beam, funnel1, funnel2, destroyed, escape, k.bossMusicStop}, {}, motions});
  body(boss, kAttrEnemy, 0, 2, 200000);
  return boss;
}

}  // namespace

DemoStageScenes AddDemoStages(DemoBuilder& b, const DemoCast& k, const DemoOptions& opts) {
  DemoStageScenes out;
  const bool test = opts.test;
  // Test stages keep their first waves and end early.
  const float cut = 10.0f;

  // ---------------------------------------------------------------- stage 1
  {
    DemoScene& s = BeginStage(b, k, 1, DemoSkip::Stage1);
    out.stage[0] = s.index();
    StagePath p(b, k, s, test);
    const std::vector<Wave> waves = {
        {3, {p.Series(k.cog, 17, 3.5f, 28, 5)}},
        {7, {p.Series(k.cog, 17, -3.5f, 28, 5)}},
        {11, {{k.arrow, 17, 5}, {k.arrow, 18.5f, 0}, {k.arrow, 20, -5}}},
        {14, {p.Series(k.eel, 17, 2, 36, 4), p.Series(k.cogUp, 17, -6, 40, 3)}},
        {19, {p.Series(k.swiftHigh, 16, 5.5f, 30, 3)}},
        {22, {{k.arrow, 17, -4}, {k.arrow, 19, -1}}},
        {24, {{k.cog, 16, 0}, {k.cog, 17.5f, 1.5f}, {k.cog, 17.5f, -1.5f}, {k.cog, 19, 3}, {k.cog, 19, -3}}},
        {29, {{k.lantern, 16.5f, 0}, p.Series(k.cogDown, 17, 6, 40, 3)}},
        {33, {p.Series(k.eel, 17, -3, 36, 4), {k.arrow, 17, 5.5f}, {k.arrow, 19, 3}}},
        {38, {p.Series(k.swiftLow, 16, -5.5f, 30, 3), p.Series(k.cog, 17, 4, 28, 4)}},
        {43, {{k.lantern, 16.5f, 4}, {k.lantern, 16.5f, -4}, {k.arrow, 19, 0}}},
        {48, {p.Series(k.cog, 17, 0, 18, 8), p.Series(k.cogDown, 17, 6, 40, 3), p.Series(k.cogUp, 17, -6, 40, 3)}},
        {52, {p.Series(k.swiftHigh, 16, 5.5f, 26, 4)}},
        {55, {{k.beetle, 17, 2.5f}, p.Series(k.arrow, 17, -5, 30, 3)}},
        {58, {{k.beetleHigh, 17, -2.5f}, p.Series(k.arrow, 17, 5, 30, 3)}},
        {62, {p.Series(k.eelWide, 17, 0, 45, 3), {k.arrow, 17, 5.5f}, {k.arrow, 17, -5.5f}}},
        {65, {p.Series(k.cogDown, 17, 6, 30, 4), p.Series(k.cogUp, 17, -6, 30, 4)}},
        {68, {p.Series(k.swiftHigh, 16, 5.5f, 30, 3), p.Series(k.swiftLow, 16, -5.5f, 30, 3)}},
        {74, {{k.lantern, 16.5f, 0}, {k.beetle, 18, 4.5f}, {k.beetleHigh, 18, -4.5f}}},
        {78, {p.Series(k.arrow, 17, 2, 20, 4)}},
        {81, {p.Series(k.cog, 17, 4, 22, 5), p.Series(k.cog, 17, 0, 22, 5), p.Series(k.cog, 17, -4, 22, 5)}},
        {84, {p.Series(k.cogDown, 17, 6, 30, 3), p.Series(k.cogUp, 17, -6, 30, 3)}},
        {87, {{k.arrow, 17, 5}, {k.arrow, 18, 2.5f}, {k.arrow, 19, 0}, {k.arrow, 18, -2.5f}, {k.arrow, 17, -5}}},
        {91, {{k.lantern, 16.5f, 3.5f}, {k.lantern, 16.5f, -3.5f}, p.Series(k.eel, 17, 0, 36, 4)}},
    };
    PlaceWaves(p, waves, test, cut);
    // A test run kills on the ship's own line, however little it steers.
    if (test) p.At(5.0f, {p.Series(k.cog, 17, 0, 28, 5)});
    const float end = test ? 13.0f : 100.0f;
    EndStage(b, k, p, end);
    p.Scenery(end + 12.0f, 11, 9.0f, 26.0f);
  }

  // ---------------------------------------------------------------- stage 2
  {
    DemoScene& s = BeginStage(b, k, 2, DemoSkip::Stage2);
    out.stage[1] = s.index();
    StagePath p(b, k, s, test);
    const std::vector<Wave> waves = {
        {3, {p.Series(k.moth, 17, 3, 40, 3)}},
        {8, {p.Series(k.moth, 17, -3, 40, 3)}},
        {13, {{k.balloon, 17, 0}}},
        {25, {{k.crab, 17, 3}}},
        {31, {p.Series(k.cog, 17, -4, 24, 5), p.Series(k.swiftHigh, 16, 5.5f, 30, 3)}},
        {37, {{k.owl, 17, -2}}},
        {44, {{k.balloon, 17, 4}, p.Series(k.eel, 17, -3, 36, 4)}},
        {50, {p.Series(k.moth, 17, 3, 40, 3), p.Series(k.moth, 17, -3, 40, 3)}},
        {56, {{k.crab, 17, -3}}},
        {63, {{k.owl, 17, 3}, {k.lantern, 16.5f, -3}}},
        {70, {{k.beetle, 17, 2.5f}, {k.beetleHigh, 17, -2.5f}, {k.arrow, 18, 5.5f}, {k.arrow, 18, -5.5f}}},
        {77, {{k.crab, 17, 4.5f}, {k.crab, 19, -2}}},
        {84, {{k.owl, 17, 0}}},
        {92, {p.Series(k.moth, 17, 0, 40, 3), {k.balloon, 17, 4}}},
        {100, {p.Series(k.cog, 17, 4, 20, 6), p.Series(k.cog, 17, -4, 20, 6), p.Series(k.swiftLow, 16, -5.5f, 30, 3)}},
    };
    PlaceWaves(p, waves, test, cut);
    // Hornets are seen from above: their series keep the placed pitch.
    for (float t : {19.0f, 56.0f, 84.0f})
      if (!test || t <= cut) p.SeriesPitched(t, k.hornet, t == 56.0f ? -5.5f : 5.5f, 40, 3, 90.0f);
    if (test) p.SeriesPitched(4.0f, k.hornet, 5.5f, 40, 2, 90.0f);
    const float end = test ? 12.0f : 108.0f;
    EndStage(b, k, p, end);
    p.Scenery(end + 12.0f, 23, 7.0f, 18.0f);
  }

  // ---------------------------------------------------------------- stage 3 and the boss
  {
    DemoScene& s = BeginStage(b, k, 3, DemoSkip::Stage3);
    out.stage[2] = s.index();
    StagePath p(b, k, s, test);
    const std::vector<Wave> waves = {
        {3, {p.Series(k.swiftHigh, 16, 5.5f, 30, 3), p.Series(k.swiftLow, 16, -5.5f, 30, 3)}},
        {8, {{k.owl, 17, 0}, p.Series(k.cog, 17, 4.5f, 24, 4), p.Series(k.cog, 17, -4.5f, 24, 4)}},
        {14, {{k.crab, 17, 4}, {k.crab, 19, -1}}},
        {20, {{k.balloon, 17, 0}, p.Series(k.moth, 17, 4, 40, 3)}},
        {27, {{k.beetle, 17, 2.5f}, {k.beetleHigh, 17, -2.5f}}},
        {34, {{k.lantern, 16.5f, 4}, {k.lantern, 16.5f, -4}, {k.arrow, 18, 0}}},
        {41, {{k.owl, 17, 3.5f}, {k.owl, 19, -3.5f}}},
        {48, {p.Series(k.eelWide, 17, 0, 45, 4), {k.arrow, 17, 5.5f}, {k.arrow, 17, -5.5f}}},
    };
    PlaceWaves(p, waves, test, 5.0f);
    for (float t : {27.0f})
      if (!test) p.SeriesPitched(t, k.hornet, -5.5f, 40, 3, 90.0f);
    out.boss = AddBoss(b, k, test);
    // The boss: the scroll stops, the music fades, the warning, then the
    // Leviathan comes in from the right to its own music.
    const float bossAt = test ? 7.0f : 56.0f;
    p.At(bossAt, {{k.scrollStop, 0, 0},
                  {k.musicFade, 0, 0},
                  {k.warningBanner, 0, 0},
                  {k.warningSound, 0, 0},
                  {DemoDelay(b, k.bossMusic, 150), 0, 0}});
    p.At(bossAt, {{DemoDelay(b, out.boss, test ? 120 : 230), 16.5f, 0}});
    // Clouds keep drifting past while the scroll stands still.
    p.At(bossAt, {{DemoSeries(b, k.cloudFar, 420, 60), 26, 5},
                  {DemoSeries(b, k.cloudFar, 520, 50), 26, -1},
                  {DemoSeries(b, k.cloudNear, 300, 80), 22, -8}});
    p.Scenery(bossAt + 14.0f, 37, 8.0f, 20.0f);
  }
  return out;
}

}  // namespace tools
