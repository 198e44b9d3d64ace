// The end of a game: the ending scene after the last stage (38-42) and
// the name entry of a new high score (49-55), which leads on to the
// game-over screen like every game's end.
#include <string>

#include "framework/error_box.h"
#include "framework/file_util.h"
#include "game/game_main.h"
#include "game/game_texts.h"
#include "game/menu_input.h"
#include "game/play_record.h"
#include "graphics/fade_mgr.h"
#include "graphics/sprite_mgr.h"
#include "platform/input.h"
#include "sound/sound_table.h"

namespace {

// Game-flow table entries used here.
constexpr int32_t kEndingScene = 15;
constexpr int32_t kAltEndingScene = 16;
constexpr int32_t kCursorSound = 21;
constexpr int32_t kEndEntrySound = 28;
constexpr int32_t kNameEntryPicture = 29;

constexpr int32_t kNameEntryState = 49;
constexpr int32_t kGameOverState = 56;

// The grid: 16 columns, character rows 0 to 9; on row 10 only the delete
// (column 14) and end (column 15) cells.
constexpr int32_t kLastColumn = 15;
constexpr int32_t kLastCharRow = 9;
constexpr int32_t kCommandRow = 10;
constexpr int32_t kDeleteColumn = 14;
constexpr int32_t kEndColumn = 15;
constexpr char kNewName[] = "        ";  // eight spaces

constexpr uint32_t kWhite = 0xFFFFFFFF;

bool HasCommandRow(int32_t column) { return column == kDeleteColumn || column == kEndColumn; }

}  // namespace

bool Game_Main::IsEndingState(int32_t state) {
  return (state >= 38 && state <= 42) || (state >= 49 && state <= 55);
}

int32_t Game_Main::UpdateEndingState() {
  PlayRecord* rec = m_PlayRecord;
  auto loading = [this] { return IsLoading(this); };
  auto play = [this](int32_t entry) { m_SoundTable->Play(FlowInt(entry)); };
  // The captured frame is screen pixels: placed, never scaled.
  auto placeCapture = [this](float z) { m_SpriteMgr->AddReqSpritePos(CaptureSprite, 0, 0, z, kWhite); };
  auto drawBackdrop = [this, placeCapture] {
    placeCapture(-1.0f);
    m_SpriteMgr->AddReqSprite(FlowInt(kNameEntryPicture), 0, 0, -1.0f, kWhite, 0, 1, 1);
  };
  auto drawEntry = [this](bool hide, plat::Vec3* cursor) {
    DrawNameEntry(NewRank, NamePos, hide, GridColumn, GridRow, cursor);
  };

  switch (State) {
    case 38:
      SceneId = FlowInt(rec->AltEnding != 0 ? kAltEndingScene : kEndingScene);
      SelectScene(SceneId);
      LoadSceneData(rec->CurScene);
      m_SpriteMgr->ReleaseSprite(PauseSprite);  // no stage follows
      return 39;

    case 39:
      if (loading()) return 39;
      StartScene(nullptr);  // whatever the background simplification
      FadeHandle = m_FadeMgr->FadeIn(FadeSprite, 4);
      return 40;

    case 40:
      UpdateScene();
      return m_FadeMgr->IsFinished(FadeHandle) ? 41 : 40;

    case 41: {
      const bool decide = IsDecide(m_Input);  // before a ship in the scene reads Z
      bool running = UpdateScene();
      if (running && !decide) return 41;
      FadeHandle = m_FadeMgr->FadeOut(FadeSprite);
      SoundFadeHandle = m_FadeMgr->SoundFadeOut();
      return 42;
    }

    case 42:
      UpdateScene();
      if (!m_FadeMgr->IsFinished(FadeHandle) || !m_FadeMgr->IsFinished(SoundFadeHandle)) return 42;
      m_FadeMgr->Abort(FadeHandle);
      FadeHandle = -1;
      SoundFadeHandle = -1;  // finished: nothing of ours is left to abort
      ReleaseSceneData(rec->CurScene);
      return rec->FindRank(rec->Score) >= 0 ? kNameEntryState : kGameOverState;

    case 49:
      placeCapture(0);
      NewRank = rec->FindRank(rec->Score);
      // Only a score that ranks comes here; a row outside the table is never written.
      if (!rec->InsertRank(NewRank)) return kGameOverState;
      rec->Ranking[NewRank].Name = kNewName;
      rec->Ranking[NewRank].Score = rec->Score;
      rec->Ranking[NewRank].Stage = rec->Stage;
      GridColumn = GridRow = NamePos = 0;
      m_SpriteMgr->CreateSprite(FlowInt(kNameEntryPicture));
      return 50;

    case 50:
      placeCapture(0);
      if (loading()) return 50;
      FadeHandle = m_FadeMgr->CrossFadeOut(CrossFadeSprite, 8);
      return 51;

    case 51:
      drawBackdrop();
      drawEntry(false, nullptr);
      return m_FadeMgr->IsFinished(FadeHandle) ? 52 : 51;

    case 52: {
      drawBackdrop();
      if (IsRepeat(m_Input, plat::kVkUp)) {
        play(kCursorSound);
        if (--GridRow < 0) GridRow = HasCommandRow(GridColumn) ? kCommandRow : kLastCharRow;
      }
      if (IsRepeat(m_Input, plat::kVkDown)) {
        play(kCursorSound);
        if (++GridRow > (HasCommandRow(GridColumn) ? kCommandRow : kLastCharRow)) GridRow = 0;
      }
      if (IsRepeat(m_Input, plat::kVkLeft)) {
        play(kCursorSound);
        --GridColumn;
        if (GridRow == kCommandRow ? GridColumn < kDeleteColumn : GridColumn < 0) GridColumn = kLastColumn;
      }
      if (IsRepeat(m_Input, plat::kVkRight)) {
        play(kCursorSound);
        if (++GridColumn > kLastColumn) GridColumn = GridRow == kCommandRow ? kDeleteColumn : 0;
      }
      if (IsDecide(m_Input)) {
        std::string& name = rec->Ranking[NewRank].Name;
        const int32_t length = int32_t(name.size());
        if (GridColumn == kEndColumn && GridRow == kCommandRow) {
          play(kEndEntrySound);
          plat::Vec3 cursor;
          drawEntry(true, &cursor);
          FadeHandle = m_FadeMgr->Blink(CursorSprite[3], cursor.x, cursor.y, cursor.z);
          return 53;
        }
        play(kCursorSound);
        if (length > 0 && GridColumn == kDeleteColumn && GridRow == kCommandRow) {
          if (--NamePos < 0) NamePos = length - 1;
          name[size_t(NamePos)] = ' ';
        } else if (length > 0) {
          name[size_t(NamePos)] = char(GetNameEntryChar(GridColumn, GridRow));
          if (++NamePos >= length) {
            NamePos = 0;
            GridColumn = kEndColumn;
            GridRow = kCommandRow;
          }
        }
      }
      drawEntry(false, nullptr);
      return 52;
    }

    case 53:
      drawBackdrop();
      drawEntry(true, nullptr);
      if (!m_FadeMgr->IsFinished(FadeHandle)) return 53;
      FadeHandle = m_FadeMgr->CrossFadeOut(CrossFadeSprite, 8);
      return 54;

    case 54:
      placeCapture(0);
      return m_FadeMgr->IsFinished(FadeHandle) ? 55 : 54;

    case 55:
      placeCapture(0);
      // The table keeps the new row until the game ends either way; a failed
      // save is said there, with its cause.
      SaveScore();
      m_SpriteMgr->ReleaseSprite(FlowInt(kNameEntryPicture));
      return kGameOverState;

    default:
      return kGameOverState;
  }
}
