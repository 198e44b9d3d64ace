/*
 * Drives screen fades, blinks, sound fades and cross-fades one frame at a time, and checks the
 * copy of the back buffer that a cross-fade draws. A test starts a transition, keeps its handle
 * and calls Frame, which empties the sprite request list and updates the fade manager; what is
 * then in the list is what that frame drew. A transition that has ended stays findable until a
 * later frame removes it, so tests ask IsFinished first and look for the removal one frame on.
 * Captures go through a sprite that has no image file and takes its texture from the device.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/capture.h"
#include "graphics/fade_mgr.h"
#include "platform/msgbox.h"
#include "sound/sound_mgr.h"
#include "tests/graphics/g2d_fixture.h"

using g2dtest::Solid;
using g2dtest::SpriteWorld;

namespace {

// Keeps each line as its own string, because a string_view need not outlive the call.
struct DebugLines final : plat::DebugSink {
  std::vector<std::string> lines;
  void Write(std::string_view l) override { lines.emplace_back(l); }
};

// A sprite world with a fade manager wired to it. The speed lambda holds this, so an object must
// stay where it was built.
struct FadeWorld : SpriteWorld {
  ScreenShotHolder holder;
  DX9_CFadeMgr fade;
  float factor = 1.0f;
  int tile64 = -1, tile100 = -1, capture = -1;
  FadeWorld() {
    WritePsd("fade.psd", {tools::PsdLayerFromArgb("", 0, 0, 64, 64, Solid(64, 64, ~0u), 1)});
    WritePsd("odd.psd", {tools::PsdLayerFromArgb("", 0, 0, 100, 100, Solid(100, 100, ~0u), 1)});
    tile64 = mgr.AddSpriteDef("fade.psd", "");
    tile100 = mgr.AddSpriteDef("odd.psd", "");
    capture = mgr.AddSpriteDef("capture.psd", "");
    mgr.CreateSprite(tile64);
    mgr.CreateSprite(tile100);
    // The tiles have to be loaded before a test starts a fade, since a fade over an unloaded
    // sprite is refused.
    Pump();
    holder.device = &dev;
    fade.m_SpriteMgr = &mgr;
    fade.m_ScreenShot = &holder;
    // Reads factor at each call, so a test can set it after construction.
    fade.m_SpeedFactor = [this] { return factor; };
    fade.SetScreenSize(1280, 720);
  }
  // One frame: the lists are emptied, then the transitions run.
  void Frame() {
    // Without this the requests of earlier frames would pile up and the counts below would grow.
    mgr.ClearReq();
    fade.Update();
  }
};

// The alpha moves by 8 times the factor a frame: 255 / 8 is 31.9, hence 32 frames, and 255 / 16 is
// 15.9, hence 16.
TEST(Fade, FadeInFramesBySpeedFactor) {
  struct Case {
    float f;
    int runningFrames;
  } cases[] = {{1.0f, 32}, {2.0f, 16}};
  for (const Case& c : cases) {
    FadeWorld w;
    w.factor = c.f;
    int32_t h = w.fade.FadeIn(w.tile64, 8);
    w.Frame();  // start: nothing drawn
    EXPECT_EQ(w.mgr.m_Req.Count(), 0);
    int frames = 0;
    while (!w.fade.IsFinished(h) && frames < 1000) {
      w.Frame();
      ++frames;
      ASSERT_EQ(w.mgr.m_Req.Count(), 240);  // 20 x 12 tiles of 64 px
    }
    EXPECT_EQ(frames, c.runningFrames) << c.f;
    // The frame that finishes the fade still draws its tiles, fully transparent; only the next one
    // draws nothing.
    EXPECT_EQ(w.mgr.m_Req[0].colour >> 24, 0u);
    w.Frame();
    EXPECT_EQ(w.mgr.m_Req.Count(), 0);
    EXPECT_EQ(w.fade.Find(h), nullptr);  // removed
  }
}

TEST(Fade, FadeOutCoversUntilAbortedAndTilesStepByTheLayer) {
  FadeWorld w;
  int32_t h = w.fade.FadeOut(w.tile100);
  w.Frame();
  int frames = 0;
  while (!w.fade.IsFinished(h) && frames < 1000) {
    w.Frame();
    ++frames;
  }
  // 64 frames is what a step of 4 needs to cover 255.
  EXPECT_EQ(frames, 64);
  for (int i = 0; i < 3; ++i) w.Frame();
  EXPECT_TRUE(w.fade.IsFinished(h));
  // 13 x 8 tiles stepping by the 100-pixel layer, not its 128-pixel texture.
  ASSERT_EQ(w.mgr.m_Req.Count(), 13 * 8);
  // Tiles are queued row by row: index 1 is the next column and index 13 starts the second row.
  // 1280 / 100 rounds up to 13 columns and 720 / 100 to 8 rows.
  EXPECT_FLOAT_EQ(w.mgr.m_Req[1].x, 100);
  EXPECT_FLOAT_EQ(w.mgr.m_Req[13].y, 100);
  EXPECT_EQ(w.mgr.m_Req[0].colour, 0xFF000000u);
  EXPECT_FLOAT_EQ(w.mgr.m_Req[0].z, 1.0f);
  EXPECT_EQ(w.mgr.m_Req[0].posOnly, 1);
  ASSERT_TRUE(w.fade.Abort(h));
  w.Frame();  // drawn once more, then removed
  EXPECT_EQ(w.mgr.m_Req.Count(), 13 * 8);
  w.Frame();
  EXPECT_EQ(w.mgr.m_Req.Count(), 0);
  EXPECT_FALSE(w.fade.Abort(h));
}

// The level drops by 0.008 times the factor a frame, starting with the first. 0.92 / 0.008 is 115
// frames and 0.95 / 0.012 is 79.2, so 80. A level already at 0, or below one step, still takes one
// frame.
TEST(Fade, SoundFadeOutEndsFromAnyLevel) {
  struct Case {
    float master, f;
    int framesToSilence;
  } cases[] = {{0.92f, 1.0f, 115}, {0.95f, 1.5f, 80}, {0.0f, 1.0f, 1}, {0.005f, 3.0f, 1}};
  for (const Case& c : cases) {
    FadeWorld w;
    SoundMgrOptions o;
    o.backend = plat::AudioBackend::Fake;
    o.threads = false;
    DS8_CSoundMgr sound(o);
    sound.SetMasterVolume(c.master);
    w.fade.m_SoundMgr = &sound;
    w.factor = c.f;
    int32_t h = w.fade.SoundFadeOut();
    int frames = 0;
    while (w.fade.Find(h)->state == kFadeStateStart && frames < 100000) {
      w.Frame();
      ++frames;
      if (w.fade.Find(h)->state == kFadeStateStart) {
        // The start state may only be left at silence, as the next frame stops the tracks.
        EXPECT_GT(sound.GetMasterVolume(), 0.0f);
      }
    }
    EXPECT_EQ(frames, c.framesToSilence) << c.master;
    EXPECT_EQ(sound.GetMasterVolume(), 0.0f);
    w.Frame();  // stops every track, restores the level
    EXPECT_TRUE(w.fade.IsFinished(h));
    EXPECT_FLOAT_EQ(sound.GetMasterVolume(), c.master);
    w.Frame();
    EXPECT_EQ(w.fade.Find(h), nullptr);
  }
}

TEST(Fade, BlinkPhasesAndDuration) {
  FadeWorld w;
  plat::FakeClock clock(5000);
  plat::SetClock(&clock);
  int32_t h = w.fade.Blink(w.tile64, 10, 20, 0.5f);
  w.Frame();
  std::string phases;
  for (int i = 0; i < 24; ++i) {
    // The frame runs before the clock moves, so the first one sees no time passed. Frame k comes
    // 16 * (k - 1) ms after the start, and 1008 ms is reached at k = 64.
    w.Frame();
    clock.Advance(16);
    // A hidden phase still queues its sprite, with colour 0, so the count stays 1.
    ASSERT_EQ(w.mgr.m_Req.Count(), 1);
    phases += w.mgr.m_Req[0].colour == 0xFFFFFFFFu ? 'S' : (w.mgr.m_Req[0].colour == 0 ? 'h' : '?');
  }
  EXPECT_EQ(phases, "SSSSSShhhhhhSSSSSShhhhhh");
  EXPECT_FLOAT_EQ(w.mgr.m_Req[0].x, 10);
  int frames = 24;
  while (!w.fade.IsFinished(h) && frames < 1000) {
    w.Frame();
    clock.Advance(16);
    ++frames;
  }
  EXPECT_EQ(frames, 64);  // the first frame more than 1000 ms after the start, at 16 ms a frame
  // The local clock is destroyed before the world, so the world's own clock is put back first.
  plat::SetClock(&w.clock);
}

TEST(Fade, CrossFadeOutCapturesFadesAndReleases) {
  FadeWorld w;
  w.dev.Clear(gpu::kClearTarget, 0xFF336699, 1, 0);
  int32_t h = w.fade.CrossFadeOut(w.capture, 64);
  ASSERT_NE(h, kFadeNone);
  const DX9_CSprite* s = w.mgr.GetSprite(w.capture);
  ASSERT_NE(s->m_Texture, nullptr);
  EXPECT_EQ(s->m_Kind, kSpriteCaptured);
  EXPECT_EQ(s->m_Src.right, 2048);
  EXPECT_EQ(s->m_Src.bottom, 1024);
  // A second one while it runs is refused without a capture, as finished.
  w.dev.ClearCalls();
  int32_t second = w.fade.CrossFadeOut(w.capture, 64);
  EXPECT_EQ(second, kFadeNone);
  // Reading as finished lets a caller that waits on a refused handle go on.
  EXPECT_TRUE(w.fade.IsFinished(second));
  EXPECT_EQ(std::count(w.dev.Calls().begin(), w.dev.Calls().end(), "GetBackBuffer"), 0);

  w.Frame();
  std::vector<uint32_t> alphas;
  while (!w.fade.IsFinished(h) && alphas.size() < 100) {
    w.Frame();
    // 999 marks a frame without requests and cannot be mistaken for an 8-bit alpha. From 255 in
    // steps of 64 the values are 191, 127, 63 and then 0, held from going below.
    alphas.push_back(w.mgr.m_Req.Count() ? w.mgr.m_Req[0].colour >> 24 : 999);
  }
  EXPECT_EQ(alphas, (std::vector<uint32_t>{191, 127, 63, 0, 999}));
  EXPECT_EQ(s->m_Texture, nullptr);
  EXPECT_EQ(std::count(w.dev.Calls().begin(), w.dev.Calls().end(), "ReleaseTexture 2048 1024"), 1);
  w.Frame();
  EXPECT_NE(w.fade.CrossFadeOut(w.capture, 64), kFadeNone);  // accepted again
}

TEST(Fade, FailedStartsReadFinishedAndStaleHandlesTouchNothing) {
  FadeWorld w;
  int unloaded = w.mgr.AddSpriteDef("nothing.psd", "");
  EXPECT_TRUE(w.fade.IsFinished(w.fade.FadeIn(unloaded, 8)));
  EXPECT_TRUE(w.fade.IsFinished(w.fade.FadeOut(999)));
  EXPECT_TRUE(w.fade.IsFinished(w.fade.CrossFadeOut(999, 8)));
  plat::RecordingMsgBoxSink sink;
  plat::SetMsgBoxSink(&sink);
  w.dev.FailStep("GetBackBuffer");
  int32_t failed = w.fade.CrossFadeOut(w.capture, 8);
  plat::SetMsgBoxSink(nullptr);
  EXPECT_TRUE(w.fade.IsFinished(failed));
  ASSERT_EQ(sink.Entries().size(), 1u);
  EXPECT_EQ(sink.Entries()[0].text, "CrossFadeOut失敗!!");

  int32_t old = w.fade.Blink(w.tile64, 0, 0, 0);
  ASSERT_TRUE(w.fade.Abort(old));
  w.Frame();  // removed; its slot goes to the next transition
  // The slot is reused but the handle differs, so a stale handle cannot abort or report on the new
  // transition.
  int32_t now = w.fade.FadeOut(w.tile64);
  ASSERT_NE(now, old);
  EXPECT_TRUE(w.fade.IsFinished(old));
  EXPECT_FALSE(w.fade.Abort(old));
  EXPECT_FALSE(w.fade.IsFinished(now));
  // Handles that match no slot read as not finished, unlike stale ones, so a loop waiting on one
  // would not end.
  EXPECT_FALSE(w.fade.IsFinished(-5));
  EXPECT_FALSE(w.fade.IsFinished(now + 1));  // no such slot
}

TEST(Capture, CopiesTheBackBufferIntoItsSprite) {
  SpriteWorld w;
  ScreenShotHolder holder{&w.dev};
  int id = w.mgr.AddSpriteDef("capture.psd", "");
  w.dev.Clear(gpu::kClearTarget, 0x00123456, 1, 0);
  ASSERT_TRUE(GetScreenShot(&w.mgr, &holder, id));
  DX9_CSprite* s = w.mgr.GetSprite(id);
  ASSERT_NE(s->m_Texture, nullptr);
  std::vector<uint32_t> px;
  ASSERT_TRUE(gpu::ReadTexture(s->m_Texture, px));
  ASSERT_EQ(px.size(), 2048u * 1024u);
  EXPECT_EQ(px[0], 0xFF123456u);  // opaque copy
  // A row of the texture is 2048 pixels wide, so this is the last pixel of the 1280 x 720 screen;
  // the row below it stays 0.
  EXPECT_EQ(px[719 * 2048 + 1279], 0xFF123456u);
  EXPECT_EQ(px[720 * 2048], 0u);
  EXPECT_EQ(s->m_Scale, 0.0f);

  w.dev.ClearCalls();
  ASSERT_TRUE(GetScreenShot(&w.mgr, &holder, id));  // the first copy goes first
  EXPECT_EQ(std::count(w.dev.Calls().begin(), w.dev.Calls().end(), "ReleaseTexture 2048 1024"), 1);
  EXPECT_TRUE(ReleaseScreenShot(&w.mgr, id));
  EXPECT_EQ(s->m_Texture, nullptr);
  EXPECT_EQ(s->m_Kind, kSpriteCaptured);
  // Releasing twice succeeds, since the sprite exists even without a texture; only an unknown id
  // fails.
  EXPECT_TRUE(ReleaseScreenShot(&w.mgr, id));
  EXPECT_FALSE(ReleaseScreenShot(&w.mgr, 77));
  EXPECT_FALSE(GetScreenShot(&w.mgr, &holder, 77));

  struct Case {
    const char* step;
    const char* line;
  } cases[] = {
      {"CreateTexture", "Error!! : ConvSurfaceToTexture - Textureの作成に失敗！！\n"},
      {"GetSurfaceLevel", "Error!! : ConvSurfaceToTexture - Surfaceの取得に失敗！！\n"},
      {"StretchRect", "Error!! : ConvSurfaceToTexture - StretchRect失敗！！\n"},
  };
  for (const Case& c : cases) {
    DebugLines dbg;
    plat::RecordingMsgBoxSink sink;
    plat::SetDebugSink(&dbg);
    plat::SetMsgBoxSink(&sink);
    w.dev.FailStep(c.step);
    EXPECT_FALSE(GetScreenShot(&w.mgr, &holder, id)) << c.step;
    // Failures are cleared each round, or the next case would stop at the earlier step. The sinks
    // are unhooked as well, because both are locals of this round.
    w.dev.ClearFailures();
    plat::SetDebugSink(nullptr);
    plat::SetMsgBoxSink(nullptr);
    EXPECT_EQ(dbg.lines, std::vector<std::string>{c.line});
    ASSERT_EQ(sink.Entries().size(), 1u);
    EXPECT_EQ(sink.Entries()[0].text, "GetScreenShot失敗!!");
    EXPECT_EQ(s->m_Kind, kSpriteCaptured);
    // The later cases fail after a texture was created, and the sprite must not be left holding
    // it.
    EXPECT_EQ(s->m_Texture, nullptr);
  }
}

}  // namespace
