/*
 * Draws the game's text screens in the debug font: the loading notice, the frame rate or debug
 * list, the ranking and the name entry. Everything is queued anew on each call, so the callers
 * repeat it every frame. Only the blinking has memory: two TextBlinker objects fade text through
 * its alpha, and one GridBlink switches the name-entry cursors on and off. Names pass through
 * RankNameText before they are printed, which fills in empty ones and doubles percent signs.
 */
#include "game/game_texts.h"

#include <cstdio>

#include "framework/frame_timer.h"
#include "framework/hub_records.h"
#include "game/game_main.h"
#include "game/play_record.h"
#include "graphics/font_debug.h"
#include "graphics/sprite_mgr.h"
#include "platform/clock.h"
#include "sound/sound_mgr.h"

namespace {

constexpr uint32_t kBlinkShownMs = 1000;
constexpr uint32_t kGridBlinkMs = 500;
constexpr uint32_t kGridRed = 0xFFFF0000;

// One blinker for "NowLoading...", one for the ranking prompt; they live
// for the whole process and never restart.
TextBlinker g_LoadingBlink;
// Kept apart from the loading blinker because each one advances only when its own text is drawn.
TextBlinker g_PromptBlink;

// Shared by the caret in the name and the cursor on the character grid, so both blink together. It
// remembers the last cell to notice when the cursor moves.
struct GridBlink {
  bool Started = false;
  uint32_t Colour = kGridRed;
  uint32_t Mark = 0;
  int32_t Column = 0, Row = 0;
};
GridBlink g_GridBlink;

// Without a frame timer the text fades at normal speed.
float Speed(Game_Main* g) { return g->m_FrameTimer ? g->m_FrameTimer->SpeedFactor() : 1.0f; }

}  // namespace

// Holds for just over a second, fades out, fades in and starts over. At speed 1, going from 255 to
// 0 takes 32 steps, the last one limited from -1 to 0.
void TextBlinker::Step(float speed, uint32_t now) {
  if (!Started) {
    Started = true;
    Mark = now;
  }
  if (Phase == 0) {
    if (now - Mark > kBlinkShownMs) Phase = 1;
  } else if (Phase == 1) {
    // The step is cut to a whole number: speed 1.2 gives 9.6 and moves alpha by 9.
    Alpha += static_cast<int32_t>(-8.0f * speed);
    if (Alpha <= 0) {
      Alpha = 0;
      Phase = 2;
    }
  } else if (Phase == 2) {
    Alpha += static_cast<int32_t>(8.0f * speed);
    if (Alpha >= 255) {
      Alpha = 255;
      // The hold is timed from the end of the fade-in, not from its start.
      Mark = now;
      Phase = 0;
    }
  }
}

// Turns "50%" into "50%%". Null or empty text is left as it is and returns false.
bool EscapePercent(std::string* text) {
  if (!text || text->empty()) return false;
  std::string out;
  out.reserve(text->size() + 8);
  for (char c : *text) {
    out += c;
    if (c == '%') out += '%';
  }
  *text = std::move(out);
  return true;
}

uint8_t GetNameEntryChar(int32_t column, int32_t row) {
  // Column 1 of row 2 gives (2 + 2) * 16 + 1 = 65, the letter A.
  int32_t code = (row + 2) * 16 + column;
  if (code >= 32 && code <= 126) return static_cast<uint8_t>(code);
  if (code == 127) return ' ';
  // The second block is moved up by 32, so 129 becomes 161 and 191 becomes 223. Cells outside both
  // blocks give a space.
  code += 32;
  if (code >= 161 && code <= 223) return static_cast<uint8_t>(code);
  return ' ';
}

const char* StageText(int32_t stage) {
  static const char* const kDigits[] = {"1", "2", "3", "4", "5", "6"};
  if (stage >= 1 && stage <= 6) return kDigits[stage - 1];
  // Stage 7 is the value state 37 stores when the last stage has been cleared.
  if (stage == 7) return "E";
  return "-";
}

// Works on a copy, so the stored name keeps its single percent signs.
std::string RankNameText(const std::string& name) {
  std::string s = name.empty() ? std::string("--------") : name;
  EscapePercent(&s);
  return s;
}

bool Game_Main::DrawNowLoading() {
  g_LoadingBlink.Step(Speed(this), plat::TimeGetTime());
  // Alpha fills the top byte, so 128 gives 0x80FFFFFF. Step keeps it within 0 to 255 once a fade
  // ends, or it would spill over.
  m_FontDebug->AddColor((uint32_t(g_LoadingBlink.Alpha) << 24) | 0xFFFFFFu);
  m_FontDebug->AddPos(8, 8);
  m_FontDebug->AddScale(1, 1);
  m_FontDebug->Print("NowLoading...");
  return true;
}

void Game_Main::DrawDebugInfo() {
  Font_Debug* f = m_FontDebug;
  f->AddColor(0xFF00FF00);
  f->AddScale(1, 1);
  float fps = m_FrameTimer->m_AverageRate;
  // Only the completed key sequence of the ranking screen opens the full list; otherwise the frame
  // rate stands alone.
  if (m_PlayRecord->DebugWord != PlayRecord::kDebugWordOn) {
    f->AddPos(8, 8);
    f->Print("FPS %3.1f", fps);
    return;
  }
  int active = 0;
  for (int i = 0; i < m_SoundMgr->GetTrackCount(); ++i) {
    DS8_CSoundTrack* t = m_SoundMgr->GetTrack(i);
    if (t && t->IsActive()) ++active;
  }
  constexpr uint32_t kMB = 1048576;
  char lines[12][64];
  std::snprintf(lines[0], sizeof lines[0], "DEBUG_MODE");
  std::snprintf(lines[1], sizeof lines[1], "FPS %3.1f", fps);
  std::snprintf(lines[2], sizeof lines[2], "FPSV %3.1f", m_FrameTimer->SpeedFactor());
  // The division drops fractions, so less than one megabyte shows as 0000.
  std::snprintf(lines[3], sizeof lines[3], "Mem_Phys[%04dMB]", int(m_MemStats->availPhys / kMB));
  std::snprintf(lines[4], sizeof lines[4], "Mem_Virt[%04dMB]", int(m_MemStats->availVirtual / kMB));
  std::snprintf(lines[5], sizeof lines[5], "Mem_VRAM[%04dMB]", int(m_MemStats->availTexture / kMB));
  std::snprintf(lines[6], sizeof lines[6], "GameChipN_[%d]", int(m_PlayRecord->GameChipList.size()));
  std::snprintf(lines[7], sizeof lines[7], "DrawChipN_[%d]", int(m_PlayRecord->DrawChipList.size()));
  std::snprintf(lines[8], sizeof lines[8], "ActChipsN_[%d]", int(m_PlayRecord->ActChipList.size()));
  std::snprintf(lines[9], sizeof lines[9], "ReqSpriteN_[%d]", int(m_SpriteMgr->m_Req.Count()));
  std::snprintf(lines[10], sizeof lines[10], "Sound_Use[%d/%d]", active, DS8_CSoundMgr::kTrackCount);
  std::snprintf(lines[11], sizeof lines[11], "Sound_NoCount[%d]", int(m_SoundMgr->GetNoCount()));
  for (int n = 0; n < 12; ++n) {
    f->AddPos(8, 8.0f + 24.0f * float(n));
    f->Print("%s", lines[n]);
  }
}

void Game_Main::DrawRanking(int32_t sprite) {
  m_SpriteMgr->AddReqSprite(sprite, 0, 0, -1.0f, 0xFFFFFFFF, 0, 1, 1);
  m_FontDebug->AddScale(1, 1);
  m_FontDebug->AddColor(0xFFFFFFFF);
  for (int i = 0; i < PlayRecord::kRankRows; ++i) {
    const ScoreEntry& e = m_PlayRecord->Ranking[i];
    std::string name = RankNameText(e.Name);
    m_FontDebug->AddPos(96, 164.0f + 48.0f * float(i));
    m_FontDebug->Print("%2d %s %08d ST %s", i + 1, name.c_str(), e.Score, StageText(e.Stage));
  }
  g_PromptBlink.Step(Speed(this), plat::TimeGetTime());
  m_FontDebug->AddColor((uint32_t(g_PromptBlink.Alpha) << 24) | 0xFF0000u);
  m_FontDebug->AddPos(96, 644);
  m_FontDebug->Print("     PUSH ANY BUTTON");
}

void Game_Main::DrawNameEntry(int32_t row, int32_t caret, bool hide, int32_t column, int32_t gridRow,
                              plat::Vec3* cursorPos) {
  GridBlink& b = g_GridBlink;
  uint32_t now = plat::TimeGetTime();
  // Moving to another cell restarts the blink in red, so the cursor is visible at once in its new
  // place.
  if (!b.Started || column != b.Column || gridRow != b.Row) {
    b.Started = true;
    b.Colour = kGridRed;
    b.Mark = now;
    b.Column = column;
    b.Row = gridRow;
  }
  // The unsigned difference survives the clock wrapping: from 0xFFFFFF00 to 0x100 it is still 512
  // ms.
  if (now - b.Mark > kGridBlinkMs) {
    b.Colour = b.Colour ? 0u : kGridRed;
    b.Mark = now;
  }

  m_FontDebug->AddScale(1, 1);
  m_FontDebug->AddColor(0xFFFFFFFF);
  for (int i = 0; i < PlayRecord::kRankRows; ++i) {
    const ScoreEntry& e = m_PlayRecord->Ranking[i];
    std::string name = RankNameText(e.Name);
    float y = 176.0f + 48.0f * float(i);
    m_FontDebug->AddPos(96, y);
    m_FontDebug->AddColor(i == row ? 0xFF00FFC6 : 0xFFFFFFFF);
    m_FontDebug->Print("%2d %s %08d ST %s", i + 1, name.c_str(), e.Score, StageText(e.Stage));
    if (i == row) {
      m_FontDebug->AddColor(b.Colour);
      // One character is 20 pixels wide, so caret 3 stands at 156 + 60 = 216.
      m_FontDebug->AddPos(156.0f + 20.0f * float(caret), y + 14.0f);
      if (!hide) m_FontDebug->Print("-");
    }
  }

  // Column 2, row 1 lies at 693 + 63.4 = 756.4 and 155 + 31.7 = 186.7. The caller receives this
  // position even when the cursor is hidden.
  plat::Vec3 p{693.0f + 31.7f * float(column), 155.0f + 31.7f * float(gridRow), 0.0f};
  if (cursorPos) *cursorPos = p;
  if (!hide) {
    m_SpriteMgr->AddReqSprite(CursorSprite[3], p.x, p.y, p.z, b.Colour ? 0xFFFFFFFF : 0u, 0, 1, 1);
  }
}
