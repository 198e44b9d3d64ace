// Stage play on the fake backends: each stage starts with its own scene,
// layers and intermission picture, and the pause and continue screens hold
// the scene still and the sound paused until play resumes.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/game_main.h"
#include "game/play_record.h"
#include "graphics/sprite_mgr.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/math.h"
#include "sound/sound_mgr.h"
#include "stage/chip.h"
#include "tests/game/game_folder.h"
#include "tools/lib/psd_writer.h"
#include "tools/lib/stg_writer.h"

namespace {

// Sprites: the six intermission pictures, the menu cursor, the pause and
// continue pictures, a mark per stage scene and a mark per layer 3 to 6.
constexpr int32_t kIntermission = 0;  // + stage - 1
constexpr int32_t kCursor = 6, kPausePicture = 7, kContinuePicture = 8;
constexpr int32_t kSceneMark = 9;   // + stage - 1
constexpr int32_t kLayerMark = 15;  // + layer - 3
constexpr int32_t kSpriteCount = 19;
constexpr int32_t kTitleScene = 6;

std::string Num(int32_t v) { return std::to_string(v); }

tools::StgCharaW Chara(const std::string& name, const std::string& cls,
                       const std::vector<std::pair<std::string, std::string>>& pairs) {
  tools::StgCharaW c;
  c.name = name;
  c.className = cls;
  c.pairs = pairs;
  c.ints[1] = 60;
  c.flags[1] = true;  // no model
  return c;
}

// A chip that draws one sprite, fading in over a second: every frame of its
// scene shows a new alpha.
tools::StgCharaW Mark(const std::string& name, int32_t sprite) {
  return Chara(name, "ｽﾌﾟﾗｲﾄ描画_標準", {{"I000", Num(sprite)}, {"I010", "60"}, {"I011", "36000"}});
}

// Six stage scenes of seven layers: layer 0 the stage's own mark, layers 1
// and 2 empty, layers 3 to 6 one mark each; then an empty title scene.
std::vector<uint8_t> StagePlayStage() {
  tools::StgWriter w;
  w.Header(8);
  w.Tool(8, {}, {});
  std::vector<std::pair<std::string, std::string>> flow = {
      {"I001", Num(kTitleScene)}, {"I022", Num(kCursor)}, {"I027", Num(kPausePicture)},
      {"I030", Num(kContinuePicture)}};
  for (int n = 1; n <= 6; ++n) {
    flow.push_back({"I00" + Num(n + 1), Num(n - 1)});
    flow.push_back({(n + 7 < 10 ? "I00" : "I0") + Num(n + 7), Num(kIntermission + n - 1)});
  }
  std::vector<tools::StgCharaW> charas = {Chara("BRASSWREN_INFO", "BRASSWREN(設定)", flow)};
  for (int n = 1; n <= 6; ++n) charas.push_back(Mark("scene" + Num(n), kSceneMark + n - 1));  // 1 to 6
  for (int l = 3; l <= 6; ++l) charas.push_back(Mark("layer" + Num(l), kLayerMark + l - 3));  // 7 to 10
  w.Chara(charas);

  std::vector<tools::StgSceneW> scenes(7);
  for (int n = 0; n < 6; ++n) scenes[size_t(n)].name = "stage" + Num(n + 1);
  scenes[kTitleScene].name = "title";
  w.Scene(8, scenes, {0, 1, 2, 3, 4, 5, 6});
  std::vector<std::vector<int32_t>> charaIds, spriteIds;
  std::vector<tools::StgSceneLayersW> layers;
  plat::Matrix at;
  plat::MatrixTranslation(&at, 0, 0, 0);
  for (int n = 1; n <= 6; ++n) {
    charaIds.push_back({n, 7, 8, 9, 10});
    spriteIds.push_back({kSceneMark + n - 1, kLayerMark, kLayerMark + 1, kLayerMark + 2, kLayerMark + 3});
    tools::StgSceneLayersW l;
    l.layers.push_back({"mark", true, {{n, at}}});
    l.layers.push_back({"empty1", true, {}});
    l.layers.push_back({"empty2", true, {}});
    for (int k = 3; k <= 6; ++k) l.layers.push_back({"layer" + Num(k), true, {{4 + k, at}}});
    layers.push_back(l);
  }
  charaIds.push_back({});
  spriteIds.push_back({});
  layers.push_back({});
  w.SceneIds("@CHARAID", charaIds);
  w.SceneIds("@SPRITEID", spriteIds);
  w.SceneIds("@MOTIONID", std::vector<std::vector<int32_t>>(7));
  w.Layer(layers);
  w.Motion({});
  std::vector<tools::StgSpriteW> sprites;
  for (int32_t i = 0; i < kSpriteCount; ++i) sprites.push_back({"marks.psd", "m" + Num(i)});
  w.Sprite(sprites);
  w.Sound(8, {});
  w.End();
  return w.Take();
}

// One small layer per sprite.
std::vector<uint8_t> MarksPicture() {
  std::vector<tools::PsdLayerSpec> layers;
  for (int32_t i = 0; i < kSpriteCount; ++i) {
    std::vector<uint32_t> px(8 * 8, 0xFF000000u | uint32_t(i * 13));
    layers.push_back(tools::PsdLayerFromArgb("m" + Num(i), 8 * i, 0, 8, 8, px, 1));
  }
  return tools::WritePsdLayers(8 * kSpriteCount, 8, layers);
}

class StagePlay : public flowtest::GameFolder {
 protected:
  void SetUp() override {
    GameFolder::SetUp();
    PutFile("ArcFiles/STGData/stg/BrassWren.stg", StagePlayStage());
    PutFile("ArcFiles/STGData/texture/marks.psd", MarksPicture());
  }
  // The sprites requested in the frame just run, and where.
  std::vector<ReqSprite> Requests() const {
    const auto& req = game_->m_SpriteMgr->m_Req;
    std::vector<ReqSprite> out;
    for (int32_t k = 0; k < req.Count(); ++k) out.push_back(req[k]);
    return out;
  }
  std::set<int32_t> Drawn() const {
    std::set<int32_t> ids;
    for (const ReqSprite& r : Requests()) ids.insert(r.id);
    return ids;
  }
  // The tracks whose pause request is set: the flow flips all 32 at once.
  int PausedTracks() const {
    DS8_CSoundMgr* s = game_->m_SoundMgr;
    EXPECT_EQ(s->GetTrackCount(), DS8_CSoundMgr::kTrackCount);
    int n = 0;
    for (int i = 0; i < s->GetTrackCount(); ++i) n += s->GetTrack(i)->GetPauseRequest() ? 1 : 0;
    return n;
  }
  // Where every chip of the scene stands: its state, timer, place and work.
  std::vector<std::string> SceneState() const {
    std::vector<std::string> out;
    for (const Chip* c : rec()->GameChipList) {
      if (!c) continue;
      std::string b(reinterpret_cast<const char*>(c->Work), sizeof c->Work);
      b.append(reinterpret_cast<const char*>(&c->World), sizeof c->World);
      b.append(reinterpret_cast<const char*>(&c->Timer), sizeof c->Timer);
      b.append(reinterpret_cast<const char*>(&c->State), sizeof c->State);
      out.push_back(std::move(b));
    }
    return out;
  }
  PlayRecord* rec() const { return game_->m_PlayRecord; }
};

// Stage n plays the scene of entry n+1, shows the picture of entry n+7
// while it loads and, with the simpler background, leaves out the layers of
// skip list n: lists 1 to 6 leave out {3, 4, 6}, {6}, none, none, {4} and
// {3, 4, 5} of layers 0 to 6 (list 0, the title's, leaves out 0, 3, 4 and 5).
// Every stage start clears the alternative-ending flag.
TEST_F(StagePlay, EachStageStartsWithItsOwnSceneLayersAndPicture) {
  const std::set<int32_t> shownLayers[7] = {{}, {5}, {3, 4, 5}, {3, 4, 5, 6}, {3, 4, 5, 6}, {3, 5, 6}, {6}};
  ASSERT_TRUE(Start());
  ASSERT_TRUE(RunUntil(5));
  rec()->SimpleBg = 1;
  for (int32_t stage = 1; stage <= 6; ++stage) {
    SCOPED_TRACE(stage);
    rec()->Stage = stage;
    rec()->AltEnding = 1;  // as the last stage's boss left it
    game_->State = 30;
    ASSERT_TRUE(RunUntil(32));
    EXPECT_EQ(rec()->AltEnding, 0);
    EXPECT_EQ(game_->SceneId, stage - 1);
    EXPECT_EQ(game_->IntermissionSprite, kIntermission + stage - 1);
    // The picture behind the loading text, and no other stage's.
    Frame();
    bool picture = false;
    for (const ReqSprite& r : Requests()) {
      if (r.id == kIntermission + stage - 1) picture = r.x == 0 && r.y == 0 && r.z == -1.0f;
      EXPECT_FALSE(r.id >= kIntermission && r.id < kIntermission + 6 && r.id != kIntermission + stage - 1) << r.id;
    }
    EXPECT_TRUE(picture);
    ASSERT_TRUE(RunUntil(34));
    Frame();  // the scene's first frame
    ASSERT_EQ(game_->State, 34);
    const std::set<int32_t> drawn = Drawn();
    for (int32_t n = 1; n <= 6; ++n) EXPECT_EQ(drawn.count(kSceneMark + n - 1), n == stage ? 1u : 0u) << n;
    for (int32_t layer = 3; layer <= 6; ++layer)
      EXPECT_EQ(drawn.count(kLayerMark + layer - 3), shownLayers[stage].count(layer)) << "layer " << layer;
  }
}

// Pausing and resuming, then a game over and a continue: the sound is paused
// on entering either screen and resumed on leaving it; while they show, the
// scene stands still (not a frame run in the frame of the key, the screen's
// frames or the frame of the resume) and only the captured frame, the
// screen's picture and its cursor are drawn.
TEST_F(StagePlay, PauseAndContinueHoldTheSceneAndTheSound) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(RunUntil(5));
  game_->State = 28;
  ASSERT_TRUE(RunUntil(34));
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_EQ(game_->State, 34);
  ASSERT_EQ(PausedTracks(), 0);
  // The screens' own pictures, and the transitions drawn over everything.
  const std::set<int32_t> screenSprites = {game_->CaptureSprite, kPausePicture, kContinuePicture, kCursor,
                                           game_->FadeSprite, game_->CrossFadeSprite};
  auto stillScreen = [&](const char* where, const std::vector<std::string>& scene) {
    SCOPED_TRACE(where);
    EXPECT_TRUE(SceneState() == scene);
    for (const int32_t id : Drawn()) EXPECT_EQ(screenSprites.count(id), 1u) << id;
  };
  // Back in play, the scene runs on.
  auto resumed = [&](const std::vector<std::string>& scene) {
    Frame();
    ASSERT_EQ(game_->State, 34);
    EXPECT_FALSE(SceneState() == scene);
    EXPECT_EQ(Drawn().count(kSceneMark), 1u);
  };

  const std::vector<std::string> atPause = SceneState();
  ASSERT_FALSE(atPause.empty());
  Press(' ');
  ASSERT_EQ(game_->State, 35);
  EXPECT_EQ(PausedTracks(), DS8_CSoundMgr::kTrackCount);
  stillScreen("the pause key's frame", atPause);
  for (int i = 0; i < 5; ++i) Frame();
  stillScreen("paused", atPause);
  EXPECT_EQ(Drawn().count(kPausePicture), 1u);
  Press('Z');  // resume
  ASSERT_EQ(game_->State, 34);
  EXPECT_EQ(PausedTracks(), 0);
  stillScreen("the resume's frame", atPause);
  resumed(atPause);

  const std::vector<std::string> atGameOver = SceneState();
  rec()->GameOver = 1;
  Frame();
  ASSERT_EQ(game_->State, 43);
  EXPECT_EQ(PausedTracks(), DS8_CSoundMgr::kTrackCount);
  stillScreen("the game over's frame", atGameOver);
  ASSERT_TRUE(RunUntil(46));
  Frame();  // the menu reads the decide keys: the resume's press is over
  stillScreen("continue", atGameOver);
  EXPECT_EQ(Drawn().count(kContinuePicture), 1u);
  EXPECT_EQ(PausedTracks(), DS8_CSoundMgr::kTrackCount);
  Press('Z');  // continue
  ASSERT_TRUE(RunUntil(34));
  EXPECT_EQ(PausedTracks(), 0);
  stillScreen("the continue's last frame", atGameOver);
  resumed(atGameOver);
}

}  // namespace
