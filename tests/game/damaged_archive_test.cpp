// The demo's archive damaged in the ways a bad copy or a bad disk damages
// one: truncated, or a byte flipped in its table or inside a stored file.
// The game either stops with its error box (start-up, or the game-data
// load: status 1), or plays on into stage 1 without the damaged piece,
// having said which file it left out. Never a crash or a hang (the
// sanitizer build runs these too).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/archive.h"
#include "game/play_record.h"
#include "game/save_data.h"
#include "platform/files.h"
#include "tests/game/game_folder.h"
#include "tests/support/debug_lines.h"
#include "tools/lib/demo_data.h"

namespace {

constexpr int32_t kTitleMenu = 10, kStagePlay = 34;
constexpr size_t kCases = 32;

// The demo archive, made once.
const std::vector<uint8_t>& DemoArchive() {
  static const std::vector<uint8_t> bytes = [] {
    bwtest::TempDir dir("bw_damage_src");
    std::string error;
    std::vector<uint8_t> out;
    if (!tools::WriteDemo(dir.path(), &error)) {
      ADD_FAILURE() << error;
      return out;
    }
    plat::ReadWholeFile(dir.path() + "/ArcFiles/BrassWren.arc", out);
    return out;
  }();
  return bytes;
}

std::vector<File_ArcRecord> Records() {
  std::vector<File_ArcRecord> r;
  const std::vector<uint8_t>& a = DemoArchive();
  EXPECT_TRUE(File_ParseArchiveBytes(a.data(), a.size(), &r));
  return r;
}

std::string BaseName(const std::string& name) { return name.substr(name.rfind('\\') + 1); }

struct Damage {
  std::string label;
  size_t truncateTo = SIZE_MAX;  // bytes kept
  size_t flipAt = SIZE_MAX;      // byte inverted
  std::string file;              // the stored file it lies in (its name must be reported)
};

// The table of damage: truncations, the trailer and the table, and two
// bytes of a sample of stored files (the ones start-up, the title and
// stage 1 read, and the first and last of every kind): the first, which
// every reader checks, and one in the middle.
std::vector<Damage> Damages() {
  std::vector<Damage> out;
  const std::vector<uint8_t>& a = DemoArchive();
  const std::vector<File_ArcRecord> recs = Records();
  if (a.size() < 64 || recs.empty()) return out;
  uint64_t table = 0;
  for (int i = 0; i < 8; ++i) table |= uint64_t(a[a.size() - 8 + size_t(i)]) << (8 * i);
  for (size_t keep : {size_t(0), size_t(4), size_t(100), a.size() / 2, size_t(table) + 9, a.size() - 8, a.size() - 1})
    out.push_back({"truncated to " + std::to_string(keep), keep, SIZE_MAX, ""});
  out.push_back({"trailer's high byte", SIZE_MAX, a.size() - 2, ""});
  out.push_back({"trailer's low byte", SIZE_MAX, a.size() - 8, ""});
  out.push_back({"table count's high byte", SIZE_MAX, size_t(table) + 3, ""});
  out.push_back({"first record's offset", SIZE_MAX, size_t(table) + 4 + 2, ""});
  out.push_back({"first record's name length", SIZE_MAX, size_t(table) + 4 + 13, ""});

  std::vector<std::string> sample = {"font.psd",          "FxModel.fx",  "BrassWren.stg",
                                     "wren.qob",          "wren_normal_l.qmo", "se_shot.ogg"};
  std::map<std::string, std::string> last;  // extension -> its last file in the table
  for (const File_ArcRecord& r : recs) {
    const std::string base = BaseName(r.name);
    last[base.substr(base.rfind('.') + 1)] = base;
  }
  for (const char* ext : {"psd", "qob", "qmo", "ogg"}) sample.push_back(last[ext]);
  for (size_t i = 0; i < sample.size(); ++i)
    for (const File_ArcRecord& r : recs)
      if (BaseName(r.name) == sample[i] && r.size >= 2) {
        const std::string& s = sample[i];
        // The named ones are read on the way: their loss must be reported.
        out.push_back({s + " first byte", SIZE_MAX, size_t(r.offset), i < 6 ? s : ""});
        out.push_back({s + " middle byte", SIZE_MAX, size_t(r.offset + r.size / 2), ""});
        break;
      }
  return out;
}

class DamagedArchive : public flowtest::GameFolder, public ::testing::WithParamInterface<size_t> {};

TEST_P(DamagedArchive, StopsWithItsBoxOrPlaysOnWithoutThePiece) {
  const std::vector<Damage> table = Damages();
  ASSERT_EQ(table.size(), kCases) << "a sample file is missing from the demo";
  const Damage& d = table[GetParam()];
  SCOPED_TRACE(d.label);

  std::vector<uint8_t> bytes = DemoArchive();
  if (d.truncateTo < bytes.size()) bytes.resize(d.truncateTo);
  if (d.flipAt < bytes.size()) bytes[d.flipAt] = uint8_t(~bytes[d.flipAt]);
  (void)!system(("rm -rf '" + root_ + "/ArcFiles'").c_str());
  PutFile("ArcFiles/BrassWren.arc", bytes);
  SettingData settings;  // the smallest picture: the recorder keeps a back buffer of it
  InitSettingData(&settings);
  settings.screenSizeIndex = 3;
  ASSERT_TRUE(SaveSettingData(settings));

  ScopedDebugLines lines;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::string terminal;
  bool captured = true;
  auto reported = [&](const std::string& name) {
    if (captured) {
      terminal = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
      captured = false;
    }
    for (const std::string& b : Boxes())
      if (b.find(name) != std::string::npos) return true;
    return lines.Count(name) > 0 || terminal.find(name) != std::string::npos;
  };
  struct Release {  // the capture ends with the case, whichever way it ends
    std::function<bool(const std::string&)> f;
    ~Release() { f(""); }
  } release{reported};
  if (!InitApplication()) {
    // Start-up cannot go on without the font or the effect file: its box.
    EXPECT_FALSE(Boxes().empty());
    if (!d.file.empty()) EXPECT_TRUE(reported(d.file)) << testing::PrintToString(Boxes());
    return;
  }
  game_ = GetGameMain();
  window_ = static_cast<plat::Window*>(GetWndMain()->GetHwnd());
  plat::SetFakeFocus(window_, true);

  // To the title (decides cut the logo and the opening), then START and
  // a few seconds of stage 1.
  bool ended = false;
  auto run = [&](int32_t state, int frames) {
    const long long deadline = bwtest::NowMs() + kLoadBoundMs;
    for (int i = 0; i < frames && !ended && game_->State != state;) {
      ended = !game_->RunFrame();
      states_.push_back(game_->State);
      if (!WaitingOnLoaders(deadline)) ++i;
    }
    return game_->State == state;
  };
  auto tap = [&](int vk) {
    keys_.SetKey(vk, true);
    ended = ended || !game_->RunFrame();
    keys_.SetKey(vk, false);
    ended = ended || !game_->RunFrame();
  };
  for (int i = 0; i < 40 && !ended && game_->State != kTitleMenu; ++i) {
    run(kTitleMenu, 60);
    if (game_->State != kTitleMenu) tap('X');
  }
  if (ended) {
    // The game-data load failed: its box, and status 1.
    EXPECT_EQ(game_->ExitStatus, 1);
    EXPECT_FALSE(Boxes().empty());
    if (!d.file.empty()) EXPECT_TRUE(reported(d.file)) << testing::PrintToString(Boxes());
    return;
  }
  ASSERT_EQ(game_->State, kTitleMenu) << "stuck in state " << game_->State;
  game_->TitleItem = 0;
  // Loads run on this clock's time too: none of it is the title's idle time.
  game_->TimeMark = plat::TimeGetTime();
  ended = !game_->RunFrame();  // the menu sees the key up before its press
  tap('X');
  ASSERT_TRUE(run(kStagePlay, 3000)) << "stuck in state " << game_->State << "; states "
                                      << testing::PrintToString(Visited());
  keys_.SetKey('Z', true);  // firing: the shot's sound plays
  for (int i = 0; i < 240 && !ended; ++i) ended = !game_->RunFrame();
  keys_.SetKey('Z', false);
  EXPECT_FALSE(ended) << "stage 1 ended the game";
  if (!d.file.empty()) EXPECT_TRUE(reported(d.file)) << "no word of the damaged " << d.file;
}

INSTANTIATE_TEST_SUITE_P(Demo, DamagedArchive, ::testing::Range<size_t>(0, kCases),
                         [](const testing::TestParamInfo<size_t>& p) { return "case" + std::to_string(p.param); });

}  // namespace
