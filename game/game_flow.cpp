// The game flow's state machine, states 0 to 12: start, logo, opening and
// the title menu; the options menu is in game_options.cpp, the game and the
// ranking in game_play.cpp, the ending and the name entry in game_ending.cpp.
#include "framework/file_util.h"
#include "framework/input.h"
#include "game/game_main.h"
#include "game/menu_input.h"
#include "game/play_record.h"
#include "graphics/fade_mgr.h"
#include "graphics/sprite_mgr.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/signals.h"
#include "sound/sound_table.h"

namespace {

// Game-flow table entries used here.
constexpr int32_t kOpeningScene = 0;
constexpr int32_t kTitleScene = 1;
constexpr int32_t kLogoPicture = 19;
constexpr int32_t kDecideSound = 20;
constexpr int32_t kCursorSound = 21;
constexpr int32_t kOpeningMusic = 34;

constexpr uint32_t kLogoMs = 5000;
constexpr uint32_t kTitleIdleMs = 35000;

// The title menu's items in order and the states they lead to.
constexpr int32_t kTitleTargets[4] = {28, 13, 23, kStateQuit};

}  // namespace

bool Game_Main::LayoutTitleCursor() {
  if (TitleItem >= 4) TitleItem = 0;
  if (TitleItem < 0) TitleItem = 3;
  TitleCursorPos = {kTitleCursorX[TitleItem], kTitleCursorY, 0};
  return true;
}

int32_t Game_Main::UpdateState() {
  auto elapsed = [this] { return plat::TimeGetTime() - TimeMark; };
  auto mark = [this] { TimeMark = plat::TimeGetTime(); };
  auto loading = [this] { return IsLoading(this); };
  auto selectScene = [this](int32_t s) {
    SceneId = s;
    SelectScene(s);
    LoadSceneData(m_PlayRecord->CurScene);
  };
  auto releaseScene = [this] { ReleaseSceneData(m_PlayRecord->CurScene); };
  auto startScene = [this](int32_t k) {
    StartScene(m_PlayRecord->SimpleBg != 0 ? GetSkipLayerList(k) : nullptr);
  };
  auto escape = [this] { return m_KeyInput->IsPush(plat::kVkEscape); };
  // A handle this state machine started; -1 once it is given up.
  auto abortOwn = [this](int32_t* handle) {
    if (*handle != -1) m_FadeMgr->Abort(*handle);
    *handle = -1;
  };

  switch (State) {
    case 0: {
      // Starting until the data is loaded: the clears' presents, too, can
      // wait on a display that does not answer.
      ClearScreen();
      bool stopped = false;
      bool loaded;
      {
        plat::GamePhaseScope phase(plat::GamePhase::LoadingData);
        loaded = LoadGameData(&stopped);
      }
      if (loaded) {
        plat::SetGamePhase(plat::GamePhase::InPlay);
        return 1;
      }
      // A load a termination request stopped ends as the close box does;
      // a failed one after its message, not as a success.
      if (!stopped) ExitStatus = 1;
      return kStateQuit;
    }

    case 1:
      LogoSprite = FlowInt(kLogoPicture);
      m_SpriteMgr->CreateSprite(LogoSprite);
      TextOnTop = 1;
      return 2;

    case 2:
      if (loading()) return 2;
      releaseScene();
      selectScene(FlowInt(kOpeningScene));
      m_FadeMgr->FadeIn(FadeSprite, 4);
      mark();
      m_SoundTable->Play(FlowInt(kOpeningMusic));
      return 3;

    case 3:
      m_SpriteMgr->AddReqSprite(LogoSprite, 0, 0, 0, 0xFFFFFFFF, 0, 1, 1);
      if (loading()) return 3;
      if (elapsed() > kLogoMs || IsDecide(m_Input)) {
        m_FadeMgr->CrossFadeOut(CrossFadeSprite, 8);
        m_SpriteMgr->ReleaseSprite(LogoSprite);
        return 4;
      }
      return 3;

    case 4:
      TextOnTop = 1;
      startScene(7);
      return 5;

    case 5: {
      // Tested before the scene runs: a ship in it that fires on Z would
      // take the press's first frame, and Z would never cut the opening.
      const bool decide = IsDecide(m_Input);
      bool running = UpdateScene();
      if (!running || decide) {
        FadeHandle = m_FadeMgr->FadeOut(FadeSprite);
        return 6;
      }
      return escape() ? kStateQuit : 5;
    }

    case 6:
      UpdateScene();
      if (!m_FadeMgr->IsFinished(FadeHandle)) return 6;
      abortOwn(&FadeHandle);
      abortOwn(&SoundFadeHandle);
      releaseScene();
      return 7;

    case 7:
      selectScene(FlowInt(kTitleScene));
      TextOnTop = 1;
      mark();
      return 8;

    case 8:
      if (loading()) return 8;
      FadeHandle = m_FadeMgr->FadeIn(FadeSprite, 4);
      startScene(0);
      return 9;

    case 9:
      UpdateScene();
      return m_FadeMgr->IsFinished(FadeHandle) ? 10 : 9;

    case 10:
      UpdateScene();
      if (IsRepeat(m_Input, plat::kVkRight)) {
        m_SoundTable->Play(FlowInt(kCursorSound));
        ++TitleItem;
      }
      if (IsRepeat(m_Input, plat::kVkLeft)) {
        m_SoundTable->Play(FlowInt(kCursorSound));
        --TitleItem;
      }
      LayoutTitleCursor();
      m_SpriteMgr->AddReqSprite(CursorSprite[0], TitleCursorPos.x, TitleCursorPos.y, TitleCursorPos.z,
                                0xFFFFFFFF, 0, 1, 1);
      if (elapsed() > kTitleIdleMs) {
        NextState = 1;
        return 11;
      }
      if (IsDecide(m_Input)) {
        m_SoundTable->Play(FlowInt(kDecideSound));
        FadeHandle = m_FadeMgr->Blink(CursorSprite[0], TitleCursorPos.x, TitleCursorPos.y, TitleCursorPos.z);
        NextState = kTitleTargets[TitleItem];
        return 11;
      }
      return escape() ? kStateQuit : 10;

    case 11:
      UpdateScene();
      if (m_FadeMgr->IsFinished(FadeHandle) || NextState == 1) {
        FadeHandle = m_FadeMgr->FadeOut(FadeSprite);
        SoundFadeHandle = m_FadeMgr->SoundFadeOut();
        return 12;
      }
      return 11;

    case 12:
      UpdateScene();
      if (!m_FadeMgr->IsFinished(FadeHandle) || !m_FadeMgr->IsFinished(SoundFadeHandle)) return 12;
      abortOwn(&FadeHandle);
      SoundFadeHandle = -1;  // finished: nothing of ours is left to abort
      releaseScene();
      return NextState;

    default:
      if (IsOptionState(State)) return UpdateOptionState();
      if (IsPlayState(State)) return UpdatePlayState();
      if (IsEndingState(State)) return UpdateEndingState();
      return kStateQuit;
  }
}
