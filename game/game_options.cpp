// The options menu, states 13 to 22: difficulty, the three volumes, the
// joystick buttons of the six action keys, reset to defaults, practice of
// one stage, exit. Changes take effect at once and are written to
// "setting.dat" only when the menu is left.
#include "framework/error_box.h"
#include "framework/file_util.h"
#include "framework/input.h"
#include "game/game_main.h"
#include "game/game_options.h"
#include "game/menu_input.h"
#include "game/play_record.h"
#include "game/setting_table.h"
#include "graphics/fade_mgr.h"
#include "graphics/font_debug.h"
#include "graphics/sprite_mgr.h"
#include "platform/input.h"
#include "sound/sound_mgr.h"
#include "sound/sound_table.h"

using namespace options;

namespace {

// Game-flow table entries used here.
constexpr int32_t kOptionsPicture = 17;
// These are positions in the game-flow table, not sprite or sound numbers. FlowInt looks up the
// number to use.
constexpr int32_t kDecideSound = 20;
constexpr int32_t kCursorSound = 21;
constexpr int32_t kOptionsMusic = 25;
constexpr int32_t kTestSound = 26;

// Both states lie outside 13 to 22, so returning either one ends the options menu.
constexpr int32_t kTitleState = 7;
constexpr int32_t kPracticeGameState = 29;

// Masks of buttons 2 to 10 and their numbers.
constexpr uint32_t kButtonMasks[9] = {2, 4, 8, 16, 32, 64, 128, 256, 512};
constexpr const char* kButtonTexts[9] = {"02", "03", "04", "05", "06", "07", "08", "09", "10"};

// Button 1 needs its own test because kButtonMasks starts at button 2. Zero, a mix of buttons such
// as 3, and masks from 1024 up are refused.
bool IsButtonMask(uint32_t mask) { return mask == 1 || IsSingleButton(mask); }

const char* NumberText(uint32_t mask) { return mask == 1 ? "01" : GetButtonNumberText(mask); }

}  // namespace

bool IsSingleButton(uint32_t mask) {
  for (uint32_t m : kButtonMasks)
    if (mask == m) return true;
  return false;
}

// The two tables run in step: mask 8 is found at index 2, which gives "04".
const char* GetButtonNumberText(uint32_t mask) {
  for (int i = 0; i < 9; ++i)
    if (mask == kButtonMasks[i]) return kButtonTexts[i];
  return nullptr;
}

// Brings every index back into range and derives its screen position, so callers may step an index
// blindly and lay out afterwards. A false result means that a volume line, button line or practice
// stage had run past its end; states 18 and 19 take it as leaving their list.
bool OptionCursors::Layout() {
  bool ok = true;
  // The row wraps without touching the result: down from exit gives 6 and becomes 0, up from
  // difficulty gives -1 and becomes 5.
  if (Row >= kRows) Row = 0;
  if (Row < 0) Row = kRows - 1;
  RowPos = {kRowX, kRowY[Row], 0};

  if (Difficulty >= kDifficulties) Difficulty = 0;
  if (Difficulty < 0) Difficulty = kDifficulties - 1;
  DifficultyPos = {kDifficultyX[Difficulty], kDifficultyY, 0};

  // Stopping at the end rather than wrapping keeps the cursor on the edge it left by, so coming
  // back up from the buttons enters at the music line.
  if (VolumeRow >= kVolumeLines) {
    VolumeRow = kVolumeLines - 1;
    ok = false;
  }
  if (VolumeRow < 0) {
    VolumeRow = 0;
    ok = false;
  }
  VolumeRowPos = {kVolumeLineX, kVolumeLineY[VolumeRow], 0};

  for (int k = 0; k < kVolumeLines; ++k) {
    // The reference writes the limited index back, so a step past level 20 stays 20 and kKnobX is
    // read within its bounds. The result is left alone, because a knob at its stop is no reason to
    // leave the line.
    int32_t& i = VolumeIndex[k];
    if (i >= kVolumeLevels) i = kVolumeLevels - 1;
    if (i < 0) i = 0;
    KnobPos[k] = {kKnobX[i], kVolumeLineY[k], 0};
  }

  if (PadRow >= kPadLines) {
    PadRow = kPadLines - 1;
    ok = false;
  }
  if (PadRow < 0) {
    PadRow = 0;
    ok = false;
  }
  PadRowPos = {kPadLineX, kPadLineY0 + kPadLineStep * float(PadRow), 0};

  // Wraps as the difficulty does but also reports it; state 20 ignores that report.
  if (PracticeStage >= kPracticeStages) {
    PracticeStage = 0;
    ok = false;
  }
  if (PracticeStage < 0) {
    PracticeStage = kPracticeStages - 1;
    ok = false;
  }
  PracticeStagePos = {kPracticeX[PracticeStage], kPracticeY, 0};
  return ok;
}

bool Game_Main::IsOptionState(int32_t state) { return state >= 13 && state <= 22; }

// Queues the cursors at the positions Layout last computed, then the button numbers. It changes no
// option, so every menu state can call it.
void Game_Main::DrawOptionMenu(int32_t editedRow, int32_t hiddenCursor) {
  const OptionCursors& o = Options;
  auto value = [editedRow](int32_t row) { return editedRow == row ? kWhite : kDimmed; };
  struct Item {
    int32_t sprite;
    plat::Vec3 pos;
    uint32_t colour;
  };
  // The order must match the Cursor enum, because hiddenCursor is compared with the index in this
  // array. kCursorNone is -1 and so hides nothing.
  const Item items[8] = {
      {CursorSprite[0], o.RowPos, kWhite},
      {CursorSprite[1], o.DifficultyPos, value(kEditDifficulty)},
      {CursorSprite[1], o.VolumeRowPos, value(kEditVolumes)},
      {CursorSprite[2], o.KnobPos[0], kWhite},
      {CursorSprite[2], o.KnobPos[1], kWhite},
      {CursorSprite[2], o.KnobPos[2], kWhite},
      {CursorSprite[1], o.PadRowPos, value(kEditButtons)},
      {CursorSprite[1], o.PracticeStagePos, value(kEditPractice)},
  };
  for (int32_t i = 0; i < 8; ++i) {
    if (i == hiddenCursor) continue;
    const Item& it = items[i];
    m_SpriteMgr->AddReqSprite(it.sprite, it.pos.x, it.pos.y, it.pos.z, it.colour, 0, 1, 1);
  }

  m_FontDebug->AddColor(kWhite);
  m_FontDebug->AddScale(1, 1);
  for (int32_t k = 0; k < InputMgr::kPadKeys; ++k) {
    const char* text = NumberText(m_Input->m_PadMask[k]);
    // A mask outside buttons 1 to 10 has no text, and its line is left without a number.
    if (!text) continue;
    m_FontDebug->AddPos(kNumberX, kNumberY0 + kNumberStep * float(k));
    m_FontDebug->Print("%s", text);
  }
}

// Gives a button to an action by swapping, so six different masks stay different. A bad action or
// a mask that is not exactly one of buttons 1 to 10 changes nothing and returns false.
bool Game_Main::AssignPadButton(int32_t action, uint32_t mask) {
  if (action < 0 || action >= InputMgr::kPadKeys || !IsButtonMask(mask)) return false;
  uint32_t* masks = m_Input->m_PadMask;
  for (int32_t k = 0; k < InputMgr::kPadKeys; ++k) {
    if (k != action && masks[k] == mask) {
      // The former owner takes the button this action gives up. With masks 1, 2, 4, assigning 4 to
      // action 0 leaves 4, 2, 1. This must come before the new mask is stored, or the old one
      // would be lost.
      masks[k] = masks[action];
      break;
    }
  }
  masks[action] = mask;
  return true;
}

bool Game_Main::SetIndexVolume(int32_t index, int32_t kind) {
  const std::vector<float>& levels = Settings->VolumeLevelList;
  // The sliders are limited to 21 levels, but the list has its own length, so the index is checked
  // against the list itself. A refused index leaves the volume as it was.
  if (index < 0 || index >= int32_t(levels.size())) return false;
  const float v = levels[size_t(index)];
  switch (kind) {
    case kMasterVolume: m_SoundMgr->SetMasterVolume(v); break;
    case kSeVolume: m_SoundMgr->SetSeVolume(v); break;
    case kBgmVolume: m_SoundMgr->SetBgmVolume(v); break;
    default: DebugPrint("Error!!:SetIndexVolume[%d]", kind); break;
  }
  return true;
}

// Handles one state per call and returns the state to go to; returning the current number means
// waiting. Rows that hold a value have their own states 17 to 20, and state 16 passes control
// between them.
int32_t Game_Main::UpdateOptionState() {
  OptionCursors& o = Options;
  auto play = [this](int32_t entry) { m_SoundTable->Play(FlowInt(entry)); };
  auto pressed = [this](int vk) { return IsRepeat(m_Input, uint32_t(vk)); };
  // A move: the cursor sound, the value changed, the cursors laid out again.
  auto move = [&](int32_t* value, int32_t step) {
    play(kCursorSound);
    *value += step;
    // The result matters only where an index can run off its list, as with VolumeRow and PadRow.
    return o.Layout();
  };
  auto screen = [this](int32_t edited, int32_t hidden) {
    m_SpriteMgr->AddReqSprite(OptionSprite, 0, 0, -1.0f, kWhite, 0, 1, 1);
    DrawOptionMenu(edited, hidden);
  };
  // Shared start of states 13 and 14. The state to show first waits in NextState while state 15
  // holds the menu back until loading is over.
  auto enter = [&](int32_t next) {
    TextOnTop = 0;
    OptionSprite = FlowInt(kOptionsPicture);
    m_SpriteMgr->CreateSprite(OptionSprite);
    o.Layout();  // the first frame draws every cursor where it belongs
    NextState = next;
    return 15;
  };

  switch (State) {
    case 13:
      o.Row = kRowDifficulty;
      o.VolumeRow = 0;
      o.PadRow = 0;
      o.PracticeStage = 0;
      HiddenCursor = kCursorNone;
      return enter(16);

    case 14:
      // Only the row is set, so after a practice game the stage cursor is still on the stage last
      // chosen.
      o.Row = kRowPractice;
      HiddenCursor = kCursorNone;
      return enter(20);

    case 15:
      if (IsLoading(this)) return 15;
      m_FadeMgr->FadeIn(FadeSprite, 8);
      play(kOptionsMusic);
      return NextState;

    case 16:
      screen(kEditNone, kCursorNone);
      if (pressed(plat::kVkUp)) move(&o.Row, -1);
      if (pressed(plat::kVkDown)) move(&o.Row, +1);
      o.Layout();
      // Rows with a value move on to their own state. Reset and exit have none, so they wait here
      // for the decide key.
      switch (o.Row) {
        case kRowDifficulty: return 17;
        case kRowVolumes: return 18;
        case kRowButtons: return 19;
        case kRowPractice: return 20;
        case kRowReset:
          if (IsDecide(m_Input)) {
            play(kDecideSound);
            ResetSetting();
            SyncOptionCursors();
            // Positions are derived only in Layout, so it has to follow the cursor update or the
            // knobs would be drawn at their old places.
            o.Layout();
            m_FadeMgr->CrossFadeOut(CrossFadeSprite, 8);
          }
          return 16;
        default:  // exit
          if (!IsDecide(m_Input)) return 16;
          play(kDecideSound);
          FadeHandle = m_FadeMgr->Blink(CursorSprite[0], o.RowPos.x, o.RowPos.y, o.RowPos.z);
          // The menu stops drawing the row cursor from here on, since the same sprite has been
          // handed to Blink at the same place.
          HiddenCursor = kCursorRow;
          NextState = kTitleState;
          return 21;
      }

    case 17:
      screen(kEditDifficulty, kCursorNone);
      for (int32_t step : {+1, -1}) {
        if (!pressed(step > 0 ? plat::kVkRight : plat::kVkLeft)) continue;
        move(&o.Difficulty, step);
        // Copied after move, when Layout has already wrapped the index into 0 to 2.
        m_PlayRecord->Difficulty = o.Difficulty;
      }
      // Up from the first row wraps to exit, which state 16 handles.
      if (pressed(plat::kVkUp)) {
        move(&o.Row, -1);
        return 16;
      }
      if (pressed(plat::kVkDown)) {
        move(&o.Row, +1);
        return 18;
      }
      return 17;

    case 18:
      screen(kEditVolumes, kCursorNone);
      for (int32_t step : {+1, -1}) {
        if (!pressed(step > 0 ? plat::kVkRight : plat::kVkLeft)) continue;
        play(kCursorSound);
        o.VolumeIndex[o.VolumeRow] += step;
        // The test sound is heard as the new volume comes in; the music
        // line needs none, the options music is playing.
        if (o.VolumeRow == 0 || o.VolumeRow == 1) play(kTestSound);
        // The indices must be limited before they are used as levels: a step from 20 to 21 comes
        // back as 20 here.
        o.Layout();
        SetIndexVolume(o.VolumeIndex[0], kMasterVolume);
        SetIndexVolume(o.VolumeIndex[1], kSeVolume);
        SetIndexVolume(o.VolumeIndex[2], kBgmVolume);
      }
      // The move runs only if the key is pressed. It fails only at the first line, and then the
      // menu row changes instead.
      if (pressed(plat::kVkUp) && !move(&o.VolumeRow, -1)) {
        o.Row -= 1;
        o.Layout();
        return 17;
      }
      if (pressed(plat::kVkDown) && !move(&o.VolumeRow, +1)) {
        o.Row += 1;
        o.Layout();
        return 19;
      }
      return 18;

    case 19: {
      screen(kEditButtons, kCursorNone);
      if (pressed(plat::kVkUp) && !move(&o.PadRow, -1)) {
        o.Row -= 1;
        o.Layout();
        return 18;
      }
      if (pressed(plat::kVkDown) && !move(&o.PadRow, +1)) {
        o.Row += 1;
        o.Layout();
        return 16;
      }
      // One button held alone is assigned once: in later frames the mask
      // already equals it. A joystick that cannot be read, or several
      // buttons held together, assign nothing.
      plat::JoyInfo joy;
      // The buttons are looked at only once the joystick has been read successfully.
      if (plat::JoyGetPos(0, &joy) == plat::kJoyErrNoError && IsButtonMask(joy.buttons) &&
          m_Input->m_PadMask[o.PadRow] != joy.buttons) {
        AssignPadButton(o.PadRow, joy.buttons);
        play(kCursorSound);
      }
      return 19;
    }

    case 20:
      screen(kEditPractice, kCursorNone);
      if (pressed(plat::kVkRight)) move(&o.PracticeStage, +1);
      if (pressed(plat::kVkLeft)) move(&o.PracticeStage, -1);
      if (pressed(plat::kVkUp)) {
        move(&o.Row, -1);
        // Both neighbours of this row, reset and exit, belong to state 16.
        return 16;
      }
      if (pressed(plat::kVkDown)) {
        move(&o.Row, +1);
        return 16;
      }
      if (!IsDecide(m_Input)) return 20;
      play(kDecideSound);
      FadeHandle = m_FadeMgr->Blink(CursorSprite[1], o.PracticeStagePos.x, o.PracticeStagePos.y,
                                    o.PracticeStagePos.z);
      HiddenCursor = kCursorStage;
      NextState = kPracticeGameState;
      // The cursor counts from 0 and stages from 1, so the second position starts stage 2. State
      // 29 keeps this value when it resets the rest of the record.
      m_PlayRecord->Stage = o.PracticeStage + 1;
      return 21;

    case 21:
      screen(kEditNone, HiddenCursor);
      // The screen fades only after the blink has ended. NextState was set by state 16 or 20 and
      // is carried through to state 22.
      if (!m_FadeMgr->IsFinished(FadeHandle)) return 21;
      FadeHandle = m_FadeMgr->FadeOut(FadeSprite);
      SoundFadeHandle = m_FadeMgr->SoundFadeOut();
      return 22;

    case 22:
      screen(kEditNone, HiddenCursor);
      // Picture and music fade separately, so both must be finished before the options picture is
      // released.
      if (!m_FadeMgr->IsFinished(FadeHandle) || !m_FadeMgr->IsFinished(SoundFadeHandle)) return 22;
      m_FadeMgr->Abort(FadeHandle);
      FadeHandle = -1;
      SoundFadeHandle = -1;  // finished: nothing of ours is left to abort
      m_SpriteMgr->ReleaseSprite(OptionSprite);
      // Exit and practice both pass through here, so either way out writes the settings.
      SaveSetting();  // a failure is reported there; the settings stay in force
      return NextState;

    default:
      return kTitleState;
  }
}
