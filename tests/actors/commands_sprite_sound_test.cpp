/*
 * Plays the sprite, sound-play, sound-stop and scene-end commands in the fixture's scene one Step
 * at a time and compares what each frame leaves behind with a worked-out timeline. Sprite tests
 * read opacity from the request list, which Step clears first, so a request seen there belongs to
 * the current frame. Sound tests fill the fixture's table in SetUp, start tracks on the fake sound
 * manager and then watch track state and volume. Timelines count from the fixture's frame number,
 * so a case loop clears the scene and resets that number before each case.
 */
#include <algorithm>

#include "command_fixture.h"

namespace {

class SpriteCommandTest : public CommandFixture {
 protected:
  std::vector<int> RunSprite(Chip* chip, int maxFrames, int* diedIn, int32_t wantId);
};

// Opacity of the one request the chip queued in each frame, until it died.
std::vector<int> SpriteCommandTest::RunSprite(Chip* chip, int maxFrames, int* diedIn,
                                              int32_t wantId) {
  SpriteCommandTest* f = this;
  std::vector<int> alphas;
  *diedIn = 0;
  for (int i = 0; i < maxFrames && !*diedIn; ++i) {
    f->Step();
    EXPECT_EQ(f->sprites.m_Req.Count(), 1);
    // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a value,
    // so this break keeps m_Req[0] from being read when the list is empty.
    if (f->sprites.m_Req.Count() != 1) break;
    const ReqSprite& r = f->sprites.m_Req[0];
    EXPECT_EQ(r.id, wantId);
    EXPECT_EQ(r.colour & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(r.x, 0.0f);
    EXPECT_EQ(r.y, 0.0f);
    EXPECT_EQ(r.z, 0.0f);
    EXPECT_EQ(r.rotation, 0.0f);
    EXPECT_EQ(r.scaleX, 1.0f);
    EXPECT_EQ(r.scaleY, 1.0f);
    EXPECT_EQ(r.posOnly, 0);
    // The top byte of the colour is the opacity, with the fraction already dropped: 127.5 shows as
    // 127.
    alphas.push_back(int(r.colour >> 24));
    // Tested after the push, so the frame of death adds its value too and the list is as long as
    // the frame number of the death.
    if (!chip->Alive) *diedIn = f->frame;
  }
  return alphas;
}

TEST_F(SpriteCommandTest, FadesInHoldsFadesOutAndIsDrawnInEveryFrameItActs) {
  struct Case {
    const char* sprite;
    const char* fade;
    const char* hold;
    float speed;
    std::vector<int> alphas;  // the whole life, the frame of death included
  };
  // With fade 2 at speed 1 the opacity moves 255 / 2 = 127.5 a frame: 0, 127, 255, then one more
  // frame at 255 because the step past the top is cut off there. The way down ends alike, with 0
  // shown twice, and the chip dies in the second of them. Speed 2 doubles the step to 255, so a
  // single frame covers the whole fade.
  const Case cases[] = {
      {"7", "2", "0", 1, {0, 127, 255, 255, 255, 127, 0, 0}},
      {"7", "2", "1", 2, {0, 255, 255, 255, 255, 0, 0}},
      {"7", "0", "3", 1, {255, 255, 255, 255, 255, 255}},  // no fade: full, then gone
      {"3", "-5", "0", 1, {255, 255, 255}},
      {"-1", "2", "0", 1, {0, 127, 255, 255, 255, 127, 0, 0}},  // no sprite: same timing
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.fade) + "/" + k.hold + " x" + std::to_string(k.speed));
    ClearScene();
    frame = 0;
    timer.m_SpeedFactor = k.speed;
    Chip* chip = Place(
        MakeChara(kSpriteDraw, {{"I000", k.sprite}, {"I010", k.fade}, {"I011", k.hold}}));
    Start();
    int died = 0;
    EXPECT_EQ(RunSprite(chip, 50, &died, std::stoi(k.sprite)), k.alphas);
    EXPECT_EQ(died, int(k.alphas.size()));
    Step();
    EXPECT_EQ(sprites.m_Req.Count(), 0);  // gone with its chip
  }
}

TEST_F(SpriteCommandTest, DefaultsTakeSixtyFramesEachWayAroundAHoldOf181) {
  Chip* chip = Place(MakeChara(kSpriteDraw, {{"I000", "0"}}));
  Start();
  int died = 0;
  const std::vector<int> a = RunSprite(chip, 400, &died, 0);
  // Frame 61 is the first at 255 (60 steps of 4.25) and frame 243 the last, which gives the 183
  // counted below. Sixty steps down, frames 244 to 303, reach 0, and the step below 0 in frame 304
  // ends the chip.
  ASSERT_EQ(died, 304);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[1], 4);    // 4.25 per frame
  EXPECT_EQ(a[59], 250);  // frame 60
  const auto first = std::find(a.begin(), a.end(), 255) - a.begin();
  EXPECT_EQ(first + 1, 61);  // reaches 255 in the 60th step, passes it in the 61st
  EXPECT_EQ(std::count(a.begin(), a.end(), 255), 183);
  EXPECT_EQ(a[243], 250);  // frame 244: the fade out begins
  EXPECT_EQ(a[302], 0);
  EXPECT_EQ(a[303], 0);
}

class SoundCommandTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    for (const char* name : {"a.ogg", "b.ogg", "c.ogg"}) {
      sound.files[std::string("snd\\") + name] = ToneOgg(0.3);
    }
    // The order of these calls fixes the sound numbers used in the tests: 0, 1 and 2 have tracks
    // 5, 6 and 9, and 3 is the empty slot.
    AddDef("a.ogg", 5);
    AddDef("b.ogg", 6);
    AddDef("c.ogg", 9);
    table.AddDef(nullptr);  // an empty slot
  }
  void AddDef(const char* file, int32_t track) {
    auto d = std::make_unique<SoundDef>();
    d->file = file;
    d->track = track;
    d->volume = 8000;
    d->loops = -1;
    table.AddDef(std::move(d));
  }
  // Plays sound d on track t (past the start filter).
  void PlayOn(int d, int t) {
    clock.clock.Advance(100);
    const SoundDef* def = table.GetDef(d);
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(sound.mgr.Play(def->file, def, t, def->loops, def->volume), t);
  }
  DS8_CSoundTrack* Track(int i) { return sound.mgr.GetTrack(i); }
};

TEST_F(SoundCommandTest, PlayStartsTheTablesSoundAndDies) {
  Chip* play = Place(MakeChara(kSoundPlay, {{"I000", "2"}}));
  Chip* none = Place(MakeChara(kSoundPlay));  // -1: plays nothing
  Chip* empty = Place(MakeChara(kSoundPlay, {{"I000", "3"}}));
  Start();
  Step();
  for (Chip* c : {play, none, empty}) EXPECT_FALSE(c->Alive);
  // Going through all the tracks also proves that the commands with -1 and with the empty slot
  // started nothing.
  for (int i = 0; i < sound.mgr.GetTrackCount(); ++i) {
    EXPECT_EQ(Track(i)->IsActive(), i == 9) << i;
  }
  EXPECT_EQ(Track(9)->GetDefinition(), table.GetDef(2));
}

TEST_F(SoundCommandTest, StopFindsTheTrackSettingFirstThenTheFirstTrackOfTheSound) {
  // Sound 0 plays on two tracks, so a search by sound has to give 5, the lower one. Track 9 plays
  // sound 2, so a result of 9 when sound 0 is asked for can only come from the track setting.
  PlayOn(0, 5);
  PlayOn(0, 7);
  PlayOn(2, 9);
  const auto* stop = static_cast<ActCom_SoundStop*>(Class(kSoundStop));
  struct Case {
    int32_t track, sound, want;
  };
  const Case cases[] = {
      {9, 0, 9},     // both set: the active track wins
      {40, 0, 5},    // no such track: the first one playing sound 0
      {-1, 0, 5},
      {3, 2, 9},     // track 3 is idle
      {32, -1, -1},
      {-1, 1, -1},   // sound 1 is not playing
      {-1, 3, -1},   // empty slot
      {-1, 99, -1},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(FindSoundTrack(stop, k.track, k.sound), k.want) << k.track << " " << k.sound;
  }
}

TEST_F(SoundCommandTest, StopFadesLinearlyInRealTimeThenStopsAndDies) {
  struct Case {
    const char* fade;
    std::vector<uint32_t> msBefore;  // before frames 2, 3, ...
    std::vector<int32_t> volumes;    // after frames 1, 2, ...
    int stoppedIn;
    int diesIn;
  };
  // At 250 of 1000 ms the volume is 8000 * 0.75 = 6000, and at exactly 1000 ms it is 0 but the
  // fade is not over yet. Frame 4, at 1001 ms, is the first past the limit; the stop follows in
  // frame 5 and the death in frame 6. With a fade of 0 or less, frame 2 is already past it, hence
  // 3 and 4.
  const Case cases[] = {
      {"1000", {250, 750, 1, 1, 1}, {8000, 6000, 0, 0, 0, 0}, 5, 6},
      {"0", {1, 1, 1}, {8000, 8000, 8000, 8000}, 3, 4},  // no lowering before the stop
      {"-3", {0, 0, 0}, {8000, 8000, 8000, 8000}, 3, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fade);
    ClearScene();
    frame = 0;
    PlayOn(0, 5);
    ASSERT_EQ(Track(5)->GetVolume(), 8000);
    timer.m_SpeedFactor = 4.0f;  // real time, not scaled
    Chip* chip = Place(MakeChara(kSoundStop, {{"I001", "5"}, {"I002", k.fade}}));
    Start();
    std::vector<int32_t> volumes;
    int stopped = 0, died = 0;
    for (size_t i = 0; i < k.volumes.size(); ++i) {
      // The first frame only starts the fade, so no time is added before it and msBefore is one
      // entry shorter than volumes.
      if (i > 0) clock.clock.Advance(k.msBefore[i - 1]);
      Step();
      volumes.push_back(Track(5)->GetVolume());
      if (!stopped && Track(5)->GetState() == DS8_CSoundTrack::kStop) stopped = frame;
      if (!died && !chip->Alive) died = frame;
    }
    EXPECT_EQ(volumes, k.volumes);
    EXPECT_EQ(stopped, k.stoppedIn);
    EXPECT_EQ(died, k.diesIn);
    // The command leaves the track in kStop; it is expected to be idle only after this pass, and
    // the next case plays on track 5 again.
    sound.PassAll();
    EXPECT_EQ(Track(5)->GetState(), DS8_CSoundTrack::kIdle);
  }

  // Nothing to stop: the command dies in its second frame.
  ClearScene();
  frame = 0;
  Chip* chip = Place(MakeChara(kSoundStop, {{"I000", "1"}}));
  Start();
  Step();
  EXPECT_TRUE(chip->Alive);
  Step();
  EXPECT_FALSE(chip->Alive);
}

using SceneEndCommandTest = CommandFixture;

TEST_F(SceneEndCommandTest, EndsTheSceneInTheFirstFrameItIsInView) {
  Chip* near = Place(MakeChara(kSceneEnd), 0, 0);
  Start();
  EXPECT_FALSE(Step());
  EXPECT_FALSE(near->Alive);
  EXPECT_TRUE(near->SceneEndRequest);
  // False is reported for the one frame with the request; the next frame runs as usual.
  EXPECT_TRUE(Step());

  ClearScene();
  Chip* far = Place(MakeChara(kSceneEnd), 100, 0);
  Start();
  record.ScrollVelocity = {-50, 0, 0};  // the view reaches x = 100 in the third frame
  std::vector<bool> results;
  for (int i = 0; i < 4; ++i) results.push_back(Step());
  EXPECT_EQ(results, (std::vector<bool>{true, true, false, true}));
  EXPECT_FALSE(far->Alive);
}

}  // namespace
