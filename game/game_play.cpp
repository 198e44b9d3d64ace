// The states that run a game: new game and practice, the intermission
// while a stage loads, stage play with extends, the pause menu, the stage
// clear, the continue screen and the game-over screen; and the ranking
// screen of the title menu.
#include "framework/file_util.h"
#include "framework/input.h"
#include "game/game_main.h"
#include "game/menu_input.h"
#include "game/play_record.h"
#include "graphics/capture.h"
#include "graphics/fade_mgr.h"
#include "graphics/sprite_mgr.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "sound/sound_mgr.h"
#include "sound/sound_table.h"

namespace {

// Game-flow table entries used here.
constexpr int32_t kCursorSound = 21;
// As in the options menu, these are table positions. FlowInt gives the picture or sound.
constexpr int32_t kPausePicture = 27;
constexpr int32_t kPauseSound = 28;
constexpr int32_t kContinuePicture = 30;
constexpr int32_t kGameOverPicture = 14;
constexpr int32_t kRankingPicture = 18;
constexpr int32_t kDecideSound = 20;
// The hidden debug sequence on the ranking screen: D+B held as it opens,
// then G+W held as it closes.
constexpr uint32_t kDebugKeys1[2] = {'D', 'B'};
constexpr uint32_t kDebugKeys2[2] = {'G', 'W'};
constexpr uint32_t kGameOverMs = 10000;
// The position of the extend step in the table, not the step itself.
constexpr int32_t kExtendStep = 32;
constexpr int32_t kExtendSound = 33;
// Stage n plays entry n+1 and shows the picture of entry n+7.
constexpr int32_t kSceneBase = 1;
constexpr int32_t kIntermissionBase = 7;

constexpr int32_t kLastStage = 6;
constexpr float kMenuCursorX = 430;
constexpr float kMenuCursorY[2] = {424, 474};
constexpr uint32_t kWhite = 0xFFFFFFFF;

constexpr int32_t kTitleState = 7;
constexpr int32_t kPracticeRowState = 14;
constexpr int32_t kEndingState = 38;
constexpr int32_t kNameEntryState = 49;
constexpr int32_t kGameOverState = 56;

}  // namespace

// The gaps matter: the ending at 38 and name entry at 49 are outside these ranges, so returning
// either one hands control elsewhere.
bool Game_Main::IsPlayState(int32_t state) {
  return (state >= 23 && state <= 37) || (state >= 43 && state <= 48) || (state >= 56 && state <= 60);
}

// Runs one state per call and returns the next one, or the same number to wait. Fades and loads
// are started in one state and polled in the next, with their handles and the coming state kept in
// members between calls.
int32_t Game_Main::UpdatePlayState() {
  PlayRecord* rec = m_PlayRecord;
  auto loading = [this] { return IsLoading(this); };
  auto draw = [this](int32_t sprite) { m_SpriteMgr->AddReqSprite(sprite, 0, 0, 0, kWhite, 0, 1, 1); };
  auto play = [this](int32_t entry) { m_SoundTable->Play(FlowInt(entry)); };
  // The last stage that has a scene (all six when none has).
  auto lastStage = [this] {
    // Searching downwards finds the highest stage with a scene. If only entries 2 to 4 are not
    // negative, the result is 3.
    for (int32_t n = kLastStage; n >= 1; --n)
      if (FlowInt(n + kSceneBase) >= 0) return n;
    return kLastStage;
  };
  // The captured frame is in screen pixels: placed, never scaled by the 2D scale.
  auto place = [this] { m_SpriteMgr->AddReqSpritePos(CaptureSprite, 0, 0, 0, kWhite); };
  // Callers return without updating the scene, so the captured frame is queued at once to fill the
  // screen in its place.
  auto capture = [this, place] {
    GetScreenShot(this, CaptureSprite);  // a failure is reported there; play goes on without it
    place();
  };
  auto releaseScene = [this] { ReleaseSceneData(m_PlayRecord->CurScene); };
  // Up/Down between two items, the cursor drawn at the chosen one.
  auto twoItemMenu = [this](int32_t* item) {
    // The choice does not wrap, and the sound is played only when it really changes.
    if (m_Input->IsKeyTrigger(plat::kVkUp) && *item != 0) {
      m_SoundTable->Play(FlowInt(kCursorSound));
      *item = 0;
    }
    if (m_Input->IsKeyTrigger(plat::kVkDown) && *item != 1) {
      m_SoundTable->Play(FlowInt(kCursorSound));
      *item = 1;
    }
    m_SpriteMgr->AddReqSprite(CursorSprite[0], kMenuCursorX, kMenuCursorY[*item], 0, kWhite, 0, 1, 1);
  };
  // Stage and Practice are left to the caller, because a practice game must keep the stage it was
  // given.
  auto newGame = [rec] {
    rec->GameOver = 0;
    rec->Score = 0;
    rec->ExtendCount = 0;
    rec->Lives = 2;
    rec->Shield = 5;
    rec->SpeedMode = 0;
    rec->Weapon = 0;
  };

  switch (State) {
    case 23:
      TextOnTop = 0;
      RankingSprite = FlowInt(kRankingPicture);
      m_SpriteMgr->CreateSprite(RankingSprite);
      // Opening the ranking turns debug mode off; the whole key sequence is needed to turn it on
      // again.
      rec->DebugWord = 0;
      return 24;

    case 24:
      if (loading()) return 24;
      FadeHandle = m_FadeMgr->FadeIn(FadeSprite, 8);
      // Tested in a single frame, the one in which loading ends, so the keys must already be down
      // then.
      if (rec->DebugWord == 0 && m_Input->IsKeyDown(kDebugKeys1[0]) && m_Input->IsKeyDown(kDebugKeys1[1]))
        rec->DebugWord = 1;
      return 25;

    case 25:
      DrawRanking(RankingSprite);
      return m_FadeMgr->IsFinished(FadeHandle) ? 26 : 25;

    case 26:
      DrawRanking(RankingSprite);
      if (!IsDecide(m_Input)) return 26;
      play(kDecideSound);
      FadeHandle = m_FadeMgr->FadeOut(FadeSprite);
      return 27;

    case 27:
      DrawRanking(RankingSprite);
      if (!m_FadeMgr->IsFinished(FadeHandle)) return 27;
      m_FadeMgr->Abort(FadeHandle);
      FadeHandle = -1;
      m_SpriteMgr->ReleaseSprite(RankingSprite);
      // The second pair counts only if the first was seen, and again only in one frame, when the
      // fade has ended.
      if (rec->DebugWord == 1 && m_Input->IsKeyDown(kDebugKeys2[0]) && m_Input->IsKeyDown(kDebugKeys2[1]))
        rec->DebugWord = PlayRecord::kDebugWordOn;
      return kTitleState;

    case 28:
      newGame();
      rec->Stage = 1;
      Practice = 0;
      return 30;

    case 29:
      newGame();  // the stage stays as the options menu chose it
      Practice = 1;
      return 30;

    // Stages start here, both the first and each later one. Stage 3 takes its scene from entry 4
    // and its picture from entry 10.
    case 30:
      TextOnTop = 1;
      IntermissionSprite = FlowInt(rec->Stage + kIntermissionBase);
      SceneId = FlowInt(rec->Stage + kSceneBase);
      SelectScene(SceneId);  // refused for -1: the current scene plays again
      PauseSprite = FlowInt(kPausePicture);
      m_SpriteMgr->CreateSprite(IntermissionSprite);
      m_SpriteMgr->CreateSprite(PauseSprite);
      rec->AltEnding = 0;
      return 31;

    case 31:
      if (loading()) return 31;
      m_FadeMgr->FadeIn(FadeSprite, 8);
      // The scene is loaded only once the intermission picture is ready, so state 32 has something
      // to show meanwhile.
      LoadSceneData(rec->CurScene);
      return 32;

    case 32:
      m_SpriteMgr->AddReqSprite(IntermissionSprite, 0, 0, -1.0f, kWhite, 0, 1, 1);
      DrawNowLoading();
      if (loading()) return 32;
      m_FadeMgr->CrossFadeOut(CrossFadeSprite, 8);
      m_SpriteMgr->ReleaseSprite(IntermissionSprite);
      return 33;

    case 33:
      // A null list is passed unless the simple background is switched on.
      StartScene(rec->Stage >= 0 && rec->SimpleBg != 0 ? GetSkipLayerList(rec->Stage) : nullptr);
      return 34;

    case 34: {
      const int32_t step = FlowInt(kExtendStep);
      // A step of zero or less turns extends off. One life is given per frame: with a step of 100,
      // a count of 250 falls to 150 and then to 50, giving two lives over two frames.
      if (step > 0 && rec->ExtendCount >= step) {
        play(kExtendSound);
        rec->ExtendCount -= step;
        rec->Lives = SaturatingAdd(rec->Lives, 1);
      }
      if (m_Input->IsKeyTrigger(plat::kVkSpace) || m_KeyInput->IsPush(plat::kVkEscape)) {
        // This is a toggle, so each pause needs exactly one matching call on resuming, made in
        // state 35 here and in state 47 after a game over.
        ToggleSoundPause(m_SoundMgr);
        play(kPauseSound);
        capture();
        PauseItem = 0;
        return 35;
      }
      // Checked before UpdateScene, so the scene does not advance in the frame that opens the
      // continue screen.
      if (rec->GameOver != 0) {
        ToggleSoundPause(m_SoundMgr);
        capture();
        return 43;
      }
      if (!UpdateScene()) {
        FadeHandle = m_FadeMgr->FadeOut(FadeSprite);
        SoundFadeHandle = m_FadeMgr->SoundFadeOut();
        return 37;
      }
      return 34;
    }

    case 35:
      // The still frame is queued again in every frame, with the menu after it. The scene itself
      // is not updated while paused.
      place();
      draw(PauseSprite);
      twoItemMenu(&PauseItem);
      if (!IsDecide(m_Input)) return 35;
      if (PauseItem == 0) {
        ToggleSoundPause(m_SoundMgr);
        return 34;
      }
      FadeHandle = m_FadeMgr->FadeOut(FadeSprite);
      // Everything is stopped before the sound is played, or that sound would be cut off too.
      m_SoundMgr->StopAll();
      play(kPauseSound);
      m_FadeMgr->Blink(CursorSprite[0], kMenuCursorX, kMenuCursorY[1], 0);
      return 36;

    case 36:
      place();
      draw(PauseSprite);
      if (!m_FadeMgr->IsFinished(FadeHandle)) return 36;
      m_FadeMgr->Abort(FadeHandle);
      FadeHandle = -1;
      ReleaseScreenShot(this, CaptureSprite);
      m_SpriteMgr->ReleaseSprite(PauseSprite);
      releaseScene();
      return kTitleState;

    case 37:
      if (!m_FadeMgr->IsFinished(FadeHandle) || !m_FadeMgr->IsFinished(SoundFadeHandle)) {
        // The scene keeps moving behind the fade. Its result no longer matters, as the stage is
        // already over.
        UpdateScene();
        return 37;
      }
      m_FadeMgr->Abort(FadeHandle);
      FadeHandle = -1;
      SoundFadeHandle = -1;  // finished: nothing of ours is left to abort
      // Resuming from a pause keeps the captured frame, so it is released at the end of the stage.
      ReleaseScreenShot(this, CaptureSprite);
      releaseScene();
      if (Practice != 0) {
        Practice = 0;
        return kPracticeRowState;
      }
      // With three scenes, clearing stage 3 makes this 4, which is past the last stage. The value
      // then becomes 7, which the ranking shows as "E" however many stages the game has.
      rec->Stage = SaturatingAdd(rec->Stage, 1);
      // A game of fewer stages ends after the last one that has a scene,
      // rather than replaying it as the stages after it.
      if (rec->Stage > lastStage()) {
        rec->Stage = kLastStage + 1;
        return kEndingState;
      }
      return 30;

    case 43:
      place();
      m_SpriteMgr->CreateSprite(FlowInt(kContinuePicture));
      ContinueItem = 0;
      return 44;

    case 44:
      place();
      if (loading()) return 44;
      FadeHandle = m_FadeMgr->CrossFadeOut(CrossFadeSprite, 4);
      return 45;

    case 45:
      place();
      draw(FlowInt(kContinuePicture));
      return m_FadeMgr->IsFinished(FadeHandle) ? 46 : 45;

    case 46:
      place();
      draw(FlowInt(kContinuePicture));
      twoItemMenu(&ContinueItem);
      if (!IsDecide(m_Input)) return 46;
      // Must be cleared before play resumes, or state 34 would return to the continue screen at
      // once.
      rec->GameOver = 0;
      FadeHandle = m_FadeMgr->Blink(CursorSprite[0], kMenuCursorX, kMenuCursorY[ContinueItem], 0);
      play(kPauseSound);
      return 47;

    case 47:
      place();
      draw(FlowInt(kContinuePicture));
      if (!m_FadeMgr->IsFinished(FadeHandle)) return 47;
      // Continuing costs the score and the extend count and gives two lives. It goes straight back
      // to state 34 without starting the scene again, so the stage goes on where it stopped.
      if (ContinueItem == 0) {
        ToggleSoundPause(m_SoundMgr);
        rec->Score = 0;
        rec->ExtendCount = 0;
        rec->Lives = 2;
        ReleaseScreenShot(this, CaptureSprite);
        m_SpriteMgr->ReleaseSprite(FlowInt(kContinuePicture));
        return 34;
      }
      // A score that finds a place in the ranking leads to name entry, any other to the game-over
      // screen.
      NextState = rec->FindRank(rec->Score) >= 0 ? kNameEntryState : kGameOverState;
      FadeHandle = m_FadeMgr->CrossFadeOut(CrossFadeSprite, 8);
      return 48;

    case 48:
      place();
      if (!m_FadeMgr->IsFinished(FadeHandle)) return 48;
      m_SoundMgr->StopAll();
      m_SpriteMgr->ReleaseSprite(FlowInt(kContinuePicture));
      // The scene goes but the captured frame stays, since states 56 to 58 still draw it.
      releaseScene();
      return NextState;

    case 56:
      place();
      m_SpriteMgr->CreateSprite(FlowInt(kGameOverPicture));
      return 57;

    case 57:
      place();
      if (loading()) return 57;
      FadeHandle = m_FadeMgr->CrossFadeOut(CrossFadeSprite, 8);
      return 58;

    case 58:
      place();
      draw(FlowInt(kGameOverPicture));
      if (!m_FadeMgr->IsFinished(FadeHandle)) return 58;
      // The game-over picture has fully faded in, so the captured frame behind it can go. The
      // waiting time is counted from this moment.
      ReleaseScreenShot(this, CaptureSprite);
      TimeMark = plat::TimeGetTime();
      return 59;

    case 59:
      draw(FlowInt(kGameOverPicture));
      // Leaves on the decide key or by itself: at exactly 10000 ms it still waits, one millisecond
      // later it goes on.
      if (!IsDecide(m_Input) && plat::TimeGetTime() - TimeMark <= kGameOverMs) return 59;
      FadeHandle = m_FadeMgr->CrossFadeOut(CrossFadeSprite, 4);
      m_SpriteMgr->ReleaseSprite(FlowInt(kGameOverPicture));
      return 60;

    case 60:
      return m_FadeMgr->IsFinished(FadeHandle) ? kTitleState : 60;

    default:
      return kTitleState;
  }
}
