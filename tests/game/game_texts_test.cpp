// The on-screen texts: the name-entry grid, the ranking rows and the
// percent escape of texts from data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/frame_timer.h"
#include "game/game_main.h"
#include "game/game_texts.h"
#include "game/play_record.h"
#include "graphics/font_debug.h"
#include "graphics/sprite_mgr.h"
#include "platform/clock.h"
#include "support/fake_clock.h"

namespace {

std::vector<std::string> Texts(const Font_Debug* f) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < f->m_Cmds.Count(); ++i)
    if (f->m_Cmds[i].kind == 'D') out.push_back(f->m_Cmds[i].text);
  return out;
}

// What the font finally draws of a queued text.
std::string Drawn(const std::string& queued) {
  char buf[1024];
  FontUnescapePercent(queued.c_str(), buf, sizeof buf);
  return buf;
}

TEST(NameEntryGrid, EveryCell) {
  // Printable ASCII, then the half-width katakana, then blanks.
  const std::string rows[11] = {
      " !\"#$%&'()*+,-./", "0123456789:;<=>?", "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_",
      "`abcdefghijklmno", "pqrstuvwxyz{|}~ ", " ｡｢｣､･ｦｧｨｩｪｫｬｭｮｯ", "ｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿ",
      "ﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏ", "ﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ", "                ",
  };
  for (int r = 0; r < 11; ++r) {
    ASSERT_EQ(rows[r].size(), 16u) << r;
    std::string got;
    for (int c = 0; c < 16; ++c) got += char(GetNameEntryChar(c, r));
    EXPECT_EQ(got, rows[r]) << "row " << r;
  }
}

TEST(EscapePercentText, DoublesEveryPercent) {
  struct Case {
    std::string in, out;
    bool result;
  } cases[] = {{"", "", false}, {"%", "%%", true}, {"a%d%%", "a%%d%%%%", true}, {"ABC", "ABC", true}};
  for (Case& c : cases) {
    std::string s = c.in;
    EXPECT_EQ(EscapePercent(&s), c.result) << c.in;
    EXPECT_EQ(s, c.out) << c.in;
  }
}

class RankingTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ = GetGameMain();
    g_->m_FontDebug->ClearCmds();
    g_->m_SpriteMgr->ClearReq();
    for (ScoreEntry& e : g_->m_PlayRecord->Ranking) e = ScoreEntry{};
    // The figures of a timer before its first frame (a game started earlier
    // in this process measured some).
    g_->m_FrameTimer->Restart();
  }
  // The process game object's sound cache thread reads the clock.
  ScopedFakeClock fake_{1000};
  plat::FakeClock& clock_ = fake_.clock;
  Game_Main* g_ = nullptr;
};

TEST_F(RankingTexts, RowsAsShownAndThePrompt) {
  ScoreEntry* rows = g_->m_PlayRecord->Ranking;
  rows[1] = {"%", 1000000, 7, 0};
  rows[2] = {"        ", 12345, 3, 0};
  rows[3] = {"A%dB", 99999999, 0, 0};
  rows[4] = {std::string(400, '%'), 1, 1, 0};  // longer than a text command holds
  g_->DrawRanking(5);

  std::vector<std::string> t = Texts(g_->m_FontDebug);
  ASSERT_EQ(t.size(), 11u);
  EXPECT_EQ(Drawn(t[0]), " 1 -------- 00000000 ST -");
  EXPECT_EQ(Drawn(t[1]), " 2 % 01000000 ST E");
  EXPECT_EQ(Drawn(t[2]), " 3          00012345 ST 3");
  EXPECT_EQ(Drawn(t[3]), " 4 A%dB 99999999 ST -");
  EXPECT_EQ(t[4].size(), 255u);  // cut to the command's text
  EXPECT_EQ(t[4].substr(0, 7), " 5 %%%%");
  EXPECT_EQ(Drawn(t[9]), "10 -------- 00000000 ST -");
  EXPECT_EQ(t[10], "     PUSH ANY BUTTON");

  // The picture behind, and the rows' positions.
  ASSERT_EQ(g_->m_SpriteMgr->m_Req.Count(), 1);
  EXPECT_EQ(g_->m_SpriteMgr->m_Req[0].id, 5);
  EXPECT_EQ(g_->m_SpriteMgr->m_Req[0].z, -1.0f);
  std::vector<float> ys;
  auto promptColour = [&] {
    uint32_t colour = 0;
    for (int32_t i = 0; i < g_->m_FontDebug->m_Cmds.Count(); ++i)
      if (g_->m_FontDebug->m_Cmds[i].kind == 'C') colour = g_->m_FontDebug->m_Cmds[i].colour;
    return colour;
  };
  for (int32_t i = 0; i < g_->m_FontDebug->m_Cmds.Count(); ++i)
    if (g_->m_FontDebug->m_Cmds[i].kind == 'P') ys.push_back(g_->m_FontDebug->m_Cmds[i].penY);
  ASSERT_EQ(ys.size(), 11u);
  EXPECT_EQ(ys[0], 164.0f);
  EXPECT_EQ(ys[9], 164.0f + 48.0f * 9);
  EXPECT_EQ(ys[10], 644.0f);
  // Red at the blinker's alpha. The blinker lives for the process and an
  // earlier screen may have left it fading: within one fade out and in it
  // is fully shown again.
  uint32_t colour = promptColour();
  for (int i = 0; i < 100 && colour >> 24 != 0xFF; ++i) {
    g_->m_FontDebug->ClearCmds();
    g_->DrawRanking(5);
    colour = promptColour();
  }
  EXPECT_EQ(colour, 0xFFFF0000u);
}

TEST(TextBlink, ShownASecondThenFadesOutAndIn) {
  TextBlinker b;
  uint32_t t = 1000;
  b.Step(1.0f, t);  // the first use takes the mark
  EXPECT_EQ(b.Alpha, 255);
  b.Step(1.0f, t + 1000);
  EXPECT_EQ(b.Phase, 0);
  b.Step(1.0f, t + 1001);  // starts the fade
  EXPECT_EQ(b.Alpha, 255);
  int frames = 0;
  while (b.Phase == 1 && frames < 100) {
    b.Step(1.0f, t + 1001);
    ++frames;
  }
  EXPECT_EQ(frames, 32);  // 255 - 32 x 8 < 0
  EXPECT_EQ(b.Alpha, 0);
  // Back in at twice the step when the frames take twice as long.
  frames = 0;
  while (b.Phase == 2 && frames < 100) {
    b.Step(2.0f, t + 5000);
    ++frames;
  }
  EXPECT_EQ(frames, 16);
  EXPECT_EQ(b.Alpha, 255);
  EXPECT_EQ(b.Mark, t + 5000);  // a new second of full view from here
  b.Step(1.0f, t + 6000);
  EXPECT_EQ(b.Phase, 0);
}

TEST_F(RankingTexts, DebugOverlayFullOnlyInDebugMode) {
  g_->m_PlayRecord->DebugWord = 1;  // the first step of the sequence is not enough
  g_->DrawDebugInfo();
  EXPECT_EQ(Texts(g_->m_FontDebug), std::vector<std::string>{"FPS 0.0"});
  g_->m_FontDebug->ClearCmds();
  g_->m_PlayRecord->DebugWord = PlayRecord::kDebugWordOn;
  g_->DrawDebugInfo();
  std::vector<std::string> t = Texts(g_->m_FontDebug);
  ASSERT_EQ(t.size(), 12u);
  EXPECT_EQ(t[0], "DEBUG_MODE");
  EXPECT_EQ(t[2], "FPSV 1.0");
  EXPECT_EQ(t[9], "ReqSpriteN_[0]");
  EXPECT_EQ(t[10], "Sound_Use[0/32]");
  float lastY = 0;
  for (int32_t i = 0; i < g_->m_FontDebug->m_Cmds.Count(); ++i) {
    const FontCmd& c = g_->m_FontDebug->m_Cmds[i];
    if (c.kind == 'C') EXPECT_EQ(c.colour, 0xFF00FF00u);
    if (c.kind == 'P') lastY = c.penY;
  }
  EXPECT_EQ(lastY, 8.0f + 24.0f * 11);
}

TEST_F(RankingTexts, NameEntryCaretAndGridCursorBlinkTogether) {
  g_->CursorSprite[3] = 9;
  plat::Vec3 pos;
  g_->DrawNameEntry(2, 3, false, 4, 1, &pos);
  EXPECT_FLOAT_EQ(pos.x, 693.0f + 31.7f * 4);
  EXPECT_FLOAT_EQ(pos.y, 155.0f + 31.7f * 1);
  auto cursorColour = [&] {
    const auto& req = g_->m_SpriteMgr->m_Req;
    return req.Count() > 0 ? req[req.Count() - 1].colour : 0x12345678u;
  };
  EXPECT_EQ(cursorColour(), 0xFFFFFFFFu);
  std::vector<std::string> t = Texts(g_->m_FontDebug);
  ASSERT_EQ(t.size(), 11u);
  EXPECT_EQ(t[3], "-");  // the caret under row 3 (index 2)

  clock_.Advance(501);
  g_->DrawNameEntry(2, 3, false, 4, 1, &pos);
  EXPECT_EQ(cursorColour(), 0u);  // hidden
  // Moving to another cell shows both at once.
  g_->DrawNameEntry(2, 3, false, 5, 1, &pos);
  EXPECT_EQ(cursorColour(), 0xFFFFFFFFu);
  // Hidden flag: no caret text, no cursor request.
  g_->m_FontDebug->ClearCmds();
  g_->m_SpriteMgr->ClearReq();
  g_->DrawNameEntry(2, 3, true, 5, 1, &pos);
  EXPECT_EQ(Texts(g_->m_FontDebug).size(), 10u);
  EXPECT_EQ(g_->m_SpriteMgr->m_Req.Count(), 0);
}

}  // namespace
